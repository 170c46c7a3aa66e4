/* Statement trace of one run, taken between the program and the ODBC driver
 * manager: preload this library and every statement the program executes is
 * written, one line each, to the file named by SQLTRACE_FILE:
 *
 *     start_s <tab> exec_s <tab> fetch_s <tab> rows <tab> text
 *
 * start_s is the time since the first statement, exec_s the time spent in
 * SQLExecDirect or SQLExecute, fetch_s the time spent in SQLFetch on the
 * same statement handle until it executes the next statement, and rows the
 * rows fetched (queries) or the row count the driver reports (updates).
 * Newlines and tabs of the text become spaces.  The line of a statement is
 * written when its handle executes again, is freed, or the program exits;
 * a run stopped by a signal keeps the lines written so far.
 *
 *     cc -shared -fPIC -O2 -o sqltrace.so sqltrace.c -ldl
 *     SQLTRACE_FILE=trace.tsv LD_PRELOAD=./sqltrace.so velmor -DBSupport ...
 *
 * The wrapper adds two clock reads per call; it does not change what the
 * program sends.  One thread is assumed (the program uses one connection).
 */
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): asks glibc for RTLD_NEXT
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct {
    SQLHSTMT handle;
    char *text;
    double start, exec, fetch;
    long rows;
    int query; /* rows counts fetched rows, not the reported row count */
} Pending;

enum { MAX_PENDING = 64 };
static Pending pending[MAX_PENDING];
static FILE *out;
static double origin = -1;
static char *prepared[MAX_PENDING];
static SQLHSTMT preparedHandle[MAX_PENDING];

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static void *real(const char *name) {
    void *f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "sqltrace: no %s\n", name);
        abort();
    }
    return f;
}

static FILE *sink(void) {
    if (!out) {
        const char *path = getenv("SQLTRACE_FILE");
        out = fopen(path && *path ? path : "sqltrace.tsv", "w");
        if (!out) abort();
        setvbuf(out, NULL, _IOLBF, 0); /* a run stopped by a signal keeps its lines */
    }
    return out;
}

static void flush(Pending *p) {
    if (!p->handle) return;
    fprintf(sink(), "%.6f\t%.6f\t%.6f\t%ld\t%s\n", p->start, p->exec, p->fetch, p->rows, p->text);
    free(p->text);
    memset(p, 0, sizeof *p);
}

static Pending *slot(SQLHSTMT h, int create) {
    Pending *freeSlot = NULL;
    for (int i = 0; i < MAX_PENDING; ++i) {
        if (pending[i].handle == h) return &pending[i];
        if (!pending[i].handle && !freeSlot) freeSlot = &pending[i];
    }
    if (!create) return NULL;
    if (!freeSlot) {
        flush(&pending[0]);
        freeSlot = &pending[0];
    }
    return freeSlot;
}

static char *copyText(const SQLCHAR *text, SQLINTEGER length) {
    size_t n = length == SQL_NTS ? strlen((const char *)text) : (size_t)length;
    char *s = malloc(n + 1);
    for (size_t i = 0; i < n; ++i) {
        char c = (char)text[i];
        s[i] = (c == '\n' || c == '\t' || c == '\r') ? ' ' : c;
    }
    s[n] = 0;
    return s;
}

static void finished(SQLHSTMT h, char *text, double start, double end, SQLRETURN rc) {
    typedef SQLRETURN (*RowCount)(SQLHSTMT, SQLLEN *);
    typedef SQLRETURN (*NumCols)(SQLHSTMT, SQLSMALLINT *);
    static RowCount rowCount;
    static NumCols numCols;
    if (!rowCount) rowCount = (RowCount)real("SQLRowCount");
    if (!numCols) numCols = (NumCols)real("SQLNumResultCols");
    Pending *p = slot(h, 1);
    p->handle = h;
    p->text = text;
    p->start = start - origin;
    p->exec = end - start;
    p->fetch = 0;
    p->rows = -1;
    p->query = 0;
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        SQLSMALLINT cols = 0;
        if (numCols(h, &cols) == SQL_SUCCESS && cols > 0) {
            p->query = 1;
            p->rows = 0;
        } else {
            SQLLEN n = -1;
            if (rowCount(h, &n) == SQL_SUCCESS) p->rows = (long)n;
        }
    } else if (rc != SQL_NO_DATA) {
        p->rows = -2; /* the statement failed */
    }
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT h, SQLCHAR *text, SQLINTEGER length) {
    typedef SQLRETURN (*F)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
    static F f;
    if (!f) f = (F)real("SQLExecDirect");
    Pending *old = slot(h, 0);
    if (old) flush(old);
    double start = now();
    if (origin < 0) origin = start;
    SQLRETURN rc = f(h, text, length);
    finished(h, copyText(text, length), start, now(), rc);
    return rc;
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT h, SQLCHAR *text, SQLINTEGER length) {
    typedef SQLRETURN (*F)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
    static F f;
    if (!f) f = (F)real("SQLPrepare");
    int i = 0;
    while (i < MAX_PENDING && preparedHandle[i] != h) ++i;
    if (i == MAX_PENDING) {
        i = 0;
        while (i < MAX_PENDING && preparedHandle[i]) ++i;
    }
    if (i < MAX_PENDING) {
        free(prepared[i]);
        prepared[i] = copyText(text, length);
        preparedHandle[i] = h;
    }
    return f(h, text, length);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT h) {
    typedef SQLRETURN (*F)(SQLHSTMT);
    static F f;
    if (!f) f = (F)real("SQLExecute");
    Pending *old = slot(h, 0);
    if (old) flush(old);
    const char *text = "(prepared)";
    for (int i = 0; i < MAX_PENDING; ++i)
        if (preparedHandle[i] == h) text = prepared[i];
    double start = now();
    if (origin < 0) origin = start;
    SQLRETURN rc = f(h);
    finished(h, strdup(text), start, now(), rc);
    return rc;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT h) {
    typedef SQLRETURN (*F)(SQLHSTMT);
    static F f;
    if (!f) f = (F)real("SQLFetch");
    double start = now();
    SQLRETURN rc = f(h);
    Pending *p = slot(h, 0);
    if (p) {
        p->fetch += now() - start;
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) ++p->rows;
    }
    return rc;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE h) {
    typedef SQLRETURN (*F)(SQLSMALLINT, SQLHANDLE);
    static F f;
    if (!f) f = (F)real("SQLFreeHandle");
    if (type == SQL_HANDLE_STMT) {
        Pending *p = slot(h, 0);
        if (p) flush(p);
        for (int i = 0; i < MAX_PENDING; ++i)
            if (preparedHandle[i] == h) {
                free(prepared[i]);
                prepared[i] = NULL;
                preparedHandle[i] = NULL;
            }
    }
    return f(type, h);
}

__attribute__((destructor)) static void closeTrace(void) {
    for (int i = 0; i < MAX_PENDING; ++i) flush(&pending[i]);
    if (out) fclose(out);
}
