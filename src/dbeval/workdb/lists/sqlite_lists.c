/* List functions of Velmor's database-support mode, for SQLite.
 *
 * SQLite has no CREATE FUNCTION: its functions come from a loadable
 * extension, which the SQLite ODBC driver loads through the data source's
 * LoadExt setting. Build it with
 *   cc -shared -fPIC -O2 -o velmor_lists.so sqlite_lists.c
 * and name the library in odbc.ini: LoadExt = /path/to/velmor_lists.so
 *
 * The functions are those of lists_postgres.sql with the same meaning.
 * Lists are texts: "[]" is the empty list, "[e1,e2,...]" a list of the
 * element texts separated by commas that stand outside brackets and double
 * quotes. Every element is non-empty. A text of any other shape is no
 * list: taking it apart gives NULL, the tests give 'false'. NULL arguments
 * give NULL; numbers are taken as their texts. */
#include <sqlite3ext.h>
#include <string.h>

SQLITE_EXTENSION_INIT1

/* Scans a list text. Returns the number of elements, or -1 when the text
 * is no list; with want >= 1, *at and *len give element number want (len 0
 * when there is no such element). */
static long scan(const char* l, size_t n, long want, size_t* at, size_t* len) {
    size_t depth = 0, start = 1, k;
    int quoted = 0;
    long count = 0;
    *at = *len = 0;
    if (n < 2 || l[0] != '[' || l[n - 1] != ']')
        return -1;
    if (n == 2)
        return 0;
    for (k = 1; k < n; ++k) {
        char c = k == n - 1 ? ',' : l[k];
        if (k < n - 1 && quoted) {
            if (c == '"')
                quoted = 0;
        } else if (k < n - 1 && c == '"') {
            quoted = 1;
        } else if (k < n - 1 && c == '[') {
            ++depth;
        } else if (k < n - 1 && c == ']') {
            if (depth == 0)
                return -1;
            --depth;
        } else if (c == ',' && depth == 0) {
            if (k == start || quoted)
                return -1;
            if (++count == want) {
                *at = start;
                *len = k - start;
            }
            start = k + 1;
        }
    }
    return quoted || depth != 0 ? -1 : count;
}

/* The text of argument i, or NULL for a NULL argument. */
static const char* arg(sqlite3_value** argv, int i, size_t* n) {
    const char* s;
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
        return NULL;
    s = (const char*)sqlite3_value_text(argv[i]);
    *n = s ? (size_t)sqlite3_value_bytes(argv[i]) : 0;
    return s;
}

static void element(sqlite3_context* ctx, const char* l, size_t n, long want) {
    size_t at, len;
    if (want >= 1 && scan(l, n, want, &at, &len) >= want)
        sqlite3_result_text(ctx, l + at, (int)len, SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
}

static void head(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    (void)argc;
    size_t n;
    const char* l = arg(argv, 0, &n);
    if (l)
        element(ctx, l, n, 1);
}

static void memberNth(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    (void)argc;
    size_t n;
    const char* l = arg(argv, 0, &n);
    if (l && sqlite3_value_type(argv[1]) != SQLITE_NULL)
        element(ctx, l, n, (long)sqlite3_value_int64(argv[1]));
}

static void tail(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    (void)argc;
    size_t n, at, len;
    const char* l = arg(argv, 0, &n);
    long count;
    char* out;
    if (!l)
        return;
    count = scan(l, n, 1, &at, &len);
    if (count < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    if (count == 1) {
        sqlite3_result_text(ctx, "[]", 2, SQLITE_STATIC);
        return;
    }
    /* "[" followed by what comes after the first element and its comma. */
    out = sqlite3_malloc64(n - len);
    if (!out) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    out[0] = '[';
    memcpy(out + 1, l + at + len + 1, n - at - len - 1);
    sqlite3_result_text(ctx, out, (int)(n - len - 1), sqlite3_free);
}

static void test(sqlite3_context* ctx, sqlite3_value** argv, long least) {
    size_t n, at, len;
    const char* l = arg(argv, 0, &n);
    if (l)
        sqlite3_result_text(ctx, scan(l, n, 0, &at, &len) >= least ? "true" : "false", -1,
                            SQLITE_STATIC);
}

static void unpack(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    (void)argc;
    test(ctx, argv, 1);
}

static void packHTok(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    (void)argc;
    test(ctx, argv, 0);
}

/* Joins pieces into one result text. */
static void joined(sqlite3_context* ctx, const char* const* piece, const size_t* size, int pieces) {
    size_t total = 0, at = 0;
    int i;
    char* out;
    for (i = 0; i < pieces; ++i)
        total += size[i];
    out = sqlite3_malloc64(total + 1);
    if (!out) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    for (i = 0; i < pieces; ++i) {
        memcpy(out + at, piece[i], size[i]);
        at += size[i];
    }
    sqlite3_result_text(ctx, out, (int)total, sqlite3_free);
}

static void pack(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    (void)argc;
    size_t ne, nt, at, len;
    const char* e = arg(argv, 0, &ne);
    const char* t = arg(argv, 1, &nt);
    if (!e || !t)
        return;
    if (ne == 0 || scan(t, nt, 0, &at, &len) < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (nt == 2) {
        const char* piece[] = {"[", e, "]"};
        const size_t size[] = {1, ne, 1};
        joined(ctx, piece, size, 3);
    } else {
        const char* piece[] = {"[", e, ",", t + 1};
        const size_t size[] = {1, ne, 1, nt - 1};
        joined(ctx, piece, size, 4);
    }
}

static void cat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    (void)argc;
    size_t na, nb;
    const char* a = arg(argv, 0, &na);
    const char* b = arg(argv, 1, &nb);
    if (a && b) {
        const char* piece[] = {a, b};
        const size_t size[] = {na, nb};
        joined(ctx, piece, size, 2);
    }
}

#ifdef _WIN32
__declspec(dllexport)
#endif
    int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    (void)error;
    static const struct {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {{"head", 1, head},     {"tail", 1, tail},         {"memberNth", 2, memberNth},
                     {"unpack", 1, unpack}, {"packHTok", 1, packHTok}, {"pack", 2, pack},
                     {"cat", 2, cat}};
    size_t i;
    int rc = SQLITE_OK;
    SQLITE_EXTENSION_INIT2(api);
    for (i = 0; i < sizeof functions / sizeof functions[0] && rc == SQLITE_OK; ++i)
        rc = sqlite3_create_function(db, functions[i].name, functions[i].args,
                                     SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, NULL,
                                     functions[i].fn, NULL, NULL);
    return rc;
}

/* The entry point SQLite looks for in a library named velmor_lists. */
int sqlite3_velmorlists_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    return sqlite3_extension_init(db, error, api);
}
