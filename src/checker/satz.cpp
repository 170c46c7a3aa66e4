#include "checker/satz.h"

#include <cstddef>
#include <utility>

#include "core/check.h"

namespace velmor::checker {

namespace satz {
namespace {

enum : signed char { FALSE_V = 0, TRUE_V = 1, NONE = -1 };
enum : signed char { PASSIVE = 0, ACTIVE = 1 };

// A stack of ints with an explicit fill pointer; it grows on demand and keeps
// its storage when cut back.
struct Stack {
    std::vector<int> d;
    int fill = 0;
    void push(int x) {
        if (fill == (int)d.size())
            d.resize(d.size() * 2 + 64);
        d[fill++] = x;
    }
};

// A register copy of a Stack's fill pointer and storage for a hot loop: the
// loop pushes through it and stores the fill pointer back before it leaves.
struct Cursor {
    int* d;
    int fill;
    int cap;
    explicit Cursor(Stack& s) : d(s.d.data()), fill(s.fill), cap((int)s.d.size()) {}
    void store(Stack& s) const { s.fill = fill; }
    void push(Stack& s, int x) {
        if (fill == cap)
            grow(s);
        d[fill++] = x;
    }
    void grow(Stack& s) {
        s.fill = fill;
        s.d.resize(s.d.size() * 2 + 64);
        d = s.d.data();
        cap = (int)s.d.size();
    }
    // Room for `more` pushes by put, which then checks nothing (a loop over
    // an occurrence list pushes at most once per entry).
    void reserve(Stack& s, int more) {
        if (fill + more > cap)
            growTo(s, fill + more);
    }
    void growTo(Stack& s, int size) {
        s.fill = fill;
        s.d.resize(s.d.size() * 2 + 64 > (std::size_t)size ? s.d.size() * 2 + 64
                                                           : (std::size_t)size);
        d = s.d.data();
        cap = (int)s.d.size();
    }
    void put(int x) { d[fill++] = x; }
};

// All tables of the search.  One instance lives for the whole run; every call
// re-sizes the tables to its instance and reuses their storage.
class Engine {
public:
    bool solve(int nbVar, const std::vector<int>& inLits, const std::vector<int>& inStart,
               std::vector<char>* model, bool clean);
    Counters counters;

private:
    int NB_VAR = 0;
    int NB_CLAUSE = 0;
    int INIT_NB_CLAUSE = 0;
    int T_SEUIL = 0;
    long MAX_REDUCED = -1;
    long NB_SEARCH = 0;
    bool conflict_pending = false;

    // per variable
    std::vector<signed char> var_current_value, var_rest_value, var_state;
    // per literal: TRUE_V / FALSE_V while its variable is PASSIVE, NONE while
    // it is ACTIVE; kept in step with var_state and var_current_value so the
    // clause scans read one byte per literal
    std::vector<signed char> lit_value;
    // per literal (the positive literal of v is 2v, the negative 2v + 1):
    // its occurrence list, occ_list[occ_off[l]] up to occ_list[occ_off[l + 1]],
    // in clause order
    std::vector<int> occ_off, occ_list;
    std::vector<int> saved_clause_stack, saved_managedclause_stack;
    std::vector<long> reduce_if_positive_nb, reduce_if_negative_nb;
    // per literal: its ACTIVE clauses of length 2, and of length 3 (as the
    // build counts them) or of any other length (as a branching step does)
    std::vector<int> clauses_of_length2, clauses_of_length3;
    std::vector<long> test_flag;
    std::vector<int> mark;  // builder's scratch: last clause a variable was seen in, with sign

    // per clause
    std::vector<int> lit_off, lits;
    // the current length of an ACTIVE clause; a satisfied (PASSIVE) clause
    // holds its length plus SATISFIED, so one load tells both and undoing
    // either change is one addition whatever the order
    std::vector<int> clause_length;
    std::vector<unsigned long> weight_stamp;  // weight(): call that last summed the clause
    std::vector<long> weight_sum;             // weight(): that sum
    unsigned long weight_calls = 0;

    Stack VARIABLE_STACK, UNITCLAUSE_STACK, TESTED_VAR_STACK, CLAUSE_STACK, MANAGEDCLAUSE_STACK;

    static bool isPositive(int lit) { return (lit & 1) == 0; }
    static int varOf(int lit) { return lit >> 1; }
    // The positions of v's two literals in the tables by literal.
    static std::size_t positiveOf(int v) { return 2 * std::size_t(v); }
    static std::size_t negativeOf(int v) { return 2 * std::size_t(v) + 1; }
    void setLitValues(int v, int val) {
        lit_value[positiveOf(v)] = (signed char)val;
        lit_value[negativeOf(v)] = (signed char)(1 - val);
    }
    void clearLitValues(int v) { lit_value[positiveOf(v)] = lit_value[negativeOf(v)] = NONE; }

    // Occurrences of v in clauses where the literal of v is made false (or
    // true) by giving v the value `val`.
    const int* falseBegin(int v, int val) const {
        return occ_list.data() + occ_off[2 * v + (val == TRUE_V)];
    }
    const int* falseEnd(int v, int val) const {
        return occ_list.data() + occ_off[2 * v + (val == TRUE_V) + 1];
    }
    const int* trueBegin(int v, int val) const { return falseBegin(v, 1 - val); }
    const int* trueEnd(int v, int val) const { return falseEnd(v, 1 - val); }

    int build(int nbVar, const std::vector<int>& inLits, const std::vector<int>& inStart,
              bool clean);
    int assignPermanent(int v, int val, signed char rest);
    int unitclause_process();
    void dpl();
    void backtracking();
    int choose_and_instantiate_variable_in_clause();
    bool lookaheadAssign(int v, int val);
    int branch(int unitFrom);
    void restore(int savedVar, int savedManaged, int savedUnit);
    long weight(int savedManaged, bool full);
    template <bool full>
    long weightOf(int savedManaged);
    int examine12(int v, bool full);
    int examine3(int v);
    int further_examin(int from);
    int further_examin_var(int x, int firstValue);
    int handleFixed();
    int pass(int kind);
    long long occurrenceScore(int v) const;
    int passSelected();
    void countShort(const int* p, const int* e, int& n2, int& nOther) const;
    static constexpr int SELECTED = 5;         // look-aheads of the last pass
    static constexpr int SATISFIED = 1 << 30;  // added to the length of a PASSIVE clause
};

// Builds the instance: literal lists, occurrence lists and counters, then
// propagates the unit clauses at the root.  Returns -1 when the instance is
// already unsatisfiable (an empty clause, a literal out of range or a root
// conflict), 1 otherwise.
int Engine::build(int nbVar, const std::vector<int>& inLits, const std::vector<int>& inStart,
                  bool clean) {
    NB_VAR = nbVar;
    const std::size_t nv = (std::size_t)nbVar;
    var_current_value.assign(nv, FALSE_V);
    var_rest_value.assign(nv, NONE);
    var_state.assign(nv, ACTIVE);
    lit_value.assign(2 * nv, NONE);
    saved_clause_stack.assign(nv, 0);
    saved_managedclause_stack.assign(nv, 0);
    reduce_if_positive_nb.assign(nv, 0);
    reduce_if_negative_nb.assign(nv, 0);
    clauses_of_length2.assign(2 * nv, 0);
    clauses_of_length3.assign(2 * nv, 0);
    occ_off.assign(2 * nv + 1, 0);
    test_flag.assign(nv, 0);

    // Literal lists; repeated literals are merged and tautologies dropped.
    // Written through indices into storage sized for the whole input (the
    // kept clauses never hold more literals than the input), cut to size at
    // the end.  The loops below work through local pointers: a store into
    // an int table could otherwise alias the members and force reloads.
    std::size_t nIn = inStart.empty() ? 0 : inStart.size() - 1;
    lit_off.resize(nIn + 1);
    lits.resize(inLits.size());
    int* off = lit_off.data();
    int* out = lits.data();
    const int* in = inLits.data();
    const int* inOff = inStart.data();
    int* len2 = clauses_of_length2.data();
    int* len3 = clauses_of_length3.data();
    int* occOff = occ_off.data();
    off[0] = 0;
    int nKept = 0;
    int nLits = 0;
    // Lengths and counts per literal (occurrences counted at occ_off[l + 1])
    // of the clauses kept; a clean input is encoded, measured and counted
    // in one pass.
    auto count = [&](int c, int len) {
        const int two = len == 2, three = len == 3;
        for (int k = off[c], e = off[c + 1]; k < e; ++k) {
            const int l = out[k];
            ++occOff[l + 1];
            len2[l] += two;
            len3[l] += three;
        }
        if (len == 1)
            UNITCLAUSE_STACK.push(c);
    };
    auto sizeClauseTables = [&](int nc) {
        NB_CLAUSE = INIT_NB_CLAUSE = nc;
        weight_stamp.assign((std::size_t)nc, 0);
        weight_sum.assign((std::size_t)nc, 0);
        weight_calls = 0;
        clause_length.resize((std::size_t)nc);
    };
    if (clean) {
        sizeClauseTables((int)nIn);
        int* clen = clause_length.data();
        for (std::size_t j = 0; j < nIn; ++j) {
            const int* q = in + inOff[j];
            const int* clEnd = in + inOff[j + 1];
            if (q == clEnd)
                return -1;
            for (; q != clEnd; ++q)
                out[nLits++] = *q > 0 ? 2 * *q - 2 : -2 * *q - 1;
            off[++nKept] = nLits;
            const int len = inOff[j + 1] - inOff[j];
            clen[j] = len;
            count((int)j, len);
        }
    } else {
        mark.assign(nv, -1);
        int* marks = mark.data();
        const unsigned range = 2u * unsigned(nbVar);
        for (std::size_t j = 0; j < nIn; ++j) {
            const int* clBegin = in + inOff[j];
            const int* clEnd = in + inOff[j + 1];
            if (clBegin == clEnd)
                return -1;
            const int start = nLits;
            const int tagBase = 2 * nKept;
            bool tautology = false;
            for (const int* q = clBegin; q != clEnd; ++q) {
                const int l = *q;
                // l in [-nbVar, nbVar] and not 0
                if (l == 0 || unsigned(l) + unsigned(nbVar) > range)
                    return -1;
                const int v = (l > 0 ? l : -l) - 1;
                const int tag = tagBase + (l > 0 ? 1 : 0);
                const int seen = marks[v];
                if (seen == tag)
                    continue;  // same literal again
                if (seen == (tag ^ 1)) {
                    tautology = true;
                    break;
                }
                marks[v] = tag;
                out[nLits++] = 2 * v + (l < 0);
            }
            if (tautology) {
                nLits = start;
                // the clause number is reused; make stale marks harmless
                for (const int* q = clBegin; q != clEnd; ++q)
                    marks[(*q > 0 ? *q : -*q) - 1] = -1;
                continue;
            }
            off[++nKept] = nLits;
        }
        sizeClauseTables(nKept);
        int* clen = clause_length.data();
        for (int c = 0; c < nKept; ++c) {
            clen[c] = off[c + 1] - off[c];
            count(c, clen[c]);
        }
    }
    lit_off.resize((std::size_t)nKept + 1);
    lits.resize((std::size_t)nLits);
    const int nc = nKept;

    // The occurrence lists in clause order: the offsets serve as fill
    // cursors and are moved back one place.
    off = lit_off.data();
    out = lits.data();
    const int nl = 2 * nbVar;
    for (int l = 0; l < nl; ++l)
        occOff[l + 1] += occOff[l];
    occ_list.resize((std::size_t)occOff[nl] + 1);
    int* occList = occ_list.data();
    for (int c = 0; c < nc; ++c)
        for (int k = off[c], e = off[c + 1]; k < e; ++k)
            occList[occOff[out[k]]++] = c;
    for (int l = nl; l > 0; --l)
        occOff[l] = occOff[l - 1];
    occOff[0] = 0;

    if (unitclause_process() == -1)
        return -1;
    int active = 0;
    for (int c = 0; c < nc; ++c)
        active += clause_length[c] < SATISFIED;
    NB_CLAUSE = active;
    return 1;
}

// A permanent assignment: v gets `val` with the backtrack value `rest`; the
// ACTIVE clauses where the literal is false are shortened (a clause that
// reaches length 1 waits on UNITCLAUSE_STACK), those where it is true are
// satisfied.  Returns -1 when an ACTIVE clause would lose its last literal.
int Engine::assignPermanent(int v, int val, signed char rest) {
    var_current_value[v] = (signed char)val;
    var_rest_value[v] = rest;
    var_state[v] = PASSIVE;
    setLitValues(v, val);
    VARIABLE_STACK.push(v);
    int* clen = clause_length.data();
    const int* p = falseBegin(v, val);
    const int* e = falseEnd(v, val);
    Cursor unit(UNITCLAUSE_STACK), managed(MANAGEDCLAUSE_STACK);
    unit.reserve(UNITCLAUSE_STACK, int(e - p));
    managed.reserve(MANAGEDCLAUSE_STACK, int(e - p));
    for (; p != e; ++p) {
        const int c = *p;
        const int len = clen[c];
        if (len >= SATISFIED)
            continue;
        if (len <= 1) {
            unit.store(UNITCLAUSE_STACK);
            managed.store(MANAGEDCLAUSE_STACK);
            return -1;
        }
        if (len == 2)
            unit.put(c);
        clen[c] = len - 1;
        managed.put(c);
    }
    unit.store(UNITCLAUSE_STACK);
    managed.store(MANAGEDCLAUSE_STACK);
    p = trueBegin(v, val);
    e = trueEnd(v, val);
    Cursor satisfied(CLAUSE_STACK);
    satisfied.reserve(CLAUSE_STACK, int(e - p));
    for (; p != e; ++p) {
        const int c = *p;
        if (clen[c] >= SATISFIED)
            continue;
        clen[c] += SATISFIED;
        satisfied.put(c);
    }
    satisfied.store(CLAUSE_STACK);
    return 1;
}

int Engine::unitclause_process() {
    for (int i = 0; i < UNITCLAUSE_STACK.fill; ++i) {
        const int c = UNITCLAUSE_STACK.d[i];
        if (clause_length[c] >= SATISFIED)
            continue;
        int lit = -1;
        for (int k = lit_off[c]; k < lit_off[c + 1]; ++k) {
            if (lit_value[lits[k]] == NONE) {
                lit = lits[k];
                break;
            }
        }
        if (lit < 0)
            continue;
        if (assignPermanent(varOf(lit), isPositive(lit) ? TRUE_V : FALSE_V, NONE) == -1)
            return -1;
    }
    UNITCLAUSE_STACK.fill = 0;
    return 1;
}

void Engine::backtracking() {
    ++counters.backtracks;
    UNITCLAUSE_STACK.fill = 0;
    while (VARIABLE_STACK.fill > 0) {
        const int v = VARIABLE_STACK.d[--VARIABLE_STACK.fill];
        if (var_rest_value[v] == NONE) {
            var_state[v] = ACTIVE;
            clearLitValues(v);
            continue;
        }
        for (int i = saved_clause_stack[v]; i < CLAUSE_STACK.fill; ++i)
            clause_length[CLAUSE_STACK.d[i]] -= SATISFIED;
        CLAUSE_STACK.fill = saved_clause_stack[v];
        for (int i = saved_managedclause_stack[v]; i < MANAGEDCLAUSE_STACK.fill; ++i)
            ++clause_length[MANAGEDCLAUSE_STACK.d[i]];
        MANAGEDCLAUSE_STACK.fill = saved_managedclause_stack[v];
        // a truth value (TRUE_V, FALSE_V), not a character
        const int val = var_rest_value[v];  // NOLINT(bugprone-signed-char-misuse)
        if (assignPermanent(v, val, NONE) == -1) {
            // the second value is dead as well: keep unwinding
            UNITCLAUSE_STACK.fill = 0;
            continue;
        }
        return;
    }
}

void Engine::dpl() {
    for (int v = 0; v < NB_VAR; ++v)
        test_flag[v] = 0;
    NB_SEARCH = 0;
    do {
        if (UNITCLAUSE_STACK.fill == 0) {
            const int before = VARIABLE_STACK.fill;
            const int r = choose_and_instantiate_variable_in_clause();
            // A conflict, or nothing left to assign while a clause is
            // unsatisfied: a dead end, not a reason to go round again.
            if (r == -1 ||
                (r == 0 && VARIABLE_STACK.fill == before && CLAUSE_STACK.fill < NB_CLAUSE))
                backtracking();
        }
        if (unitclause_process() == -1)
            backtracking();
    } while (VARIABLE_STACK.fill > 0 && CLAUSE_STACK.fill < NB_CLAUSE);
}

// Look-ahead assignment: no clause is satisfied, shortenings are recorded on
// UNITCLAUSE_STACK (2 -> 1) or MANAGEDCLAUSE_STACK.  False on a conflict.
// (The hot loops below work on local copies of the table pointers: stores
// into the byte-sized state arrays would otherwise force the compiler to
// reload every table pointer after each store.)
bool Engine::lookaheadAssign(int v, int val) {
    var_current_value[v] = (signed char)val;
    var_state[v] = PASSIVE;
    setLitValues(v, val);
    VARIABLE_STACK.push(v);
    int* clen = clause_length.data();
    Cursor unit(UNITCLAUSE_STACK), managed(MANAGEDCLAUSE_STACK);
    bool ok = true;
    const int* p = falseBegin(v, val);
    const int* e = falseEnd(v, val);
    unit.reserve(UNITCLAUSE_STACK, int(e - p));
    managed.reserve(MANAGEDCLAUSE_STACK, int(e - p));
    for (; p != e; ++p) {
        const int c = *p;
        const int len = clen[c];
        if (len >= SATISFIED)
            continue;
        if (len <= 1) {
            ok = false;
            break;
        }
        clen[c] = len - 1;
        if (len == 2)
            unit.put(c);
        else
            managed.put(c);
    }
    unit.store(UNITCLAUSE_STACK);
    managed.store(MANAGEDCLAUSE_STACK);
    return ok;
}

// Look-ahead unit propagation of the unit clauses from position unitFrom on.
// The three stacks are worked through local cursors (pointer, fill,
// capacity) kept in registers and written back on every exit; a cursor that
// reaches its capacity is written back, grown and reloaded.
int Engine::branch(int unitFrom) {
    ++NB_SEARCH;
    ++counters.lookaheads;
    signed char* vstate = var_state.data();
    signed char* vvalue = var_current_value.data();
    int* clen = clause_length.data();
    const int* litOff = lit_off.data();
    const int* lit = lits.data();
    const int* occOff = occ_off.data();
    const int* occList = occ_list.data();
    signed char* lval = lit_value.data();
    Cursor unit(UNITCLAUSE_STACK), managed(MANAGEDCLAUSE_STACK), vars(VARIABLE_STACK);
    for (int i = unitFrom; i < unit.fill; ++i) {
        const int c = unit.d[i];
        if (clen[c] >= SATISFIED)
            continue;
        int l = -1;
        for (int k = litOff[c], e = litOff[c + 1]; k < e; ++k) {
            if (lval[lit[k]] == NONE) {
                l = lit[k];
                break;
            }
        }
        if (l < 0)
            continue;
        const bool positive = isPositive(l);
        const int v = varOf(l);
        vvalue[v] = positive ? TRUE_V : FALSE_V;
        // the literal is true: the clauses of the opposite literal shorten
        const int opposite = l ^ 1;
        const int* p = occList + occOff[opposite];
        const int* e = occList + occOff[opposite + 1];
        unit.reserve(UNITCLAUSE_STACK, int(e - p));
        managed.reserve(MANAGEDCLAUSE_STACK, int(e - p));
        for (; p != e; ++p) {
            const int c2 = *p;
            const int len = clen[c2];
            if (len >= SATISFIED)
                continue;
            if (len <= 1) {
                unit.store(UNITCLAUSE_STACK);
                managed.store(MANAGEDCLAUSE_STACK);
                vars.store(VARIABLE_STACK);
                return -1;
            }
            clen[c2] = len - 1;
            if (len == 2)
                unit.put(c2);
            else
                managed.put(c2);
        }
        vstate[v] = PASSIVE;
        lval[l] = TRUE_V;
        lval[l ^ 1] = FALSE_V;
        vars.push(VARIABLE_STACK, v);
    }
    unit.store(UNITCLAUSE_STACK);
    managed.store(MANAGEDCLAUSE_STACK);
    vars.store(VARIABLE_STACK);
    return managed.fill;
}

void Engine::restore(int savedVar, int savedManaged, int savedUnit) {
    int* clen = clause_length.data();
    signed char* vstate = var_state.data();
    const int* unit = UNITCLAUSE_STACK.d.data();
    for (int i = savedUnit, e = UNITCLAUSE_STACK.fill; i < e; ++i)
        ++clen[unit[i]];
    UNITCLAUSE_STACK.fill = savedUnit;
    const int* vars = VARIABLE_STACK.d.data();
    signed char* lval = lit_value.data();
    for (int i = savedVar, e = VARIABLE_STACK.fill; i < e; ++i) {
        const int v = vars[i];
        vstate[v] = ACTIVE;
        lval[positiveOf(v)] = lval[negativeOf(v)] = NONE;
    }
    VARIABLE_STACK.fill = savedVar;
    const int* managed = MANAGEDCLAUSE_STACK.d.data();
    for (int i = savedManaged, e = MANAGEDCLAUSE_STACK.fill; i < e; ++i)
        ++clen[managed[i]];
    MANAGEDCLAUSE_STACK.fill = savedManaged;
}

// Weight of a successful look-ahead: the binary clauses it produced, each
// literal weighted by how often its complement occurs in short clauses.  A
// clause shortened several times counts once per shortening; its sum is
// computed once per call (a long clause can be shortened many times).
long Engine::weight(int savedManaged, bool full) {
    return full ? weightOf<true>(savedManaged) : weightOf<false>(savedManaged);
}

template <bool full>
long Engine::weightOf(int savedManaged) {
    long w = 0;
    const unsigned long stamp = ++weight_calls;
    const int* managed = MANAGEDCLAUSE_STACK.d.data();
    const int end = MANAGEDCLAUSE_STACK.fill;
    const int* clen = clause_length.data();
    const int* litOff = lit_off.data();
    const int* lit = lits.data();
    const signed char* lval = lit_value.data();
    const int* len2 = clauses_of_length2.data();
    const int* len3 = clauses_of_length3.data();
    unsigned long* wstamp = weight_stamp.data();
    long* wsum = weight_sum.data();
    for (int i = savedManaged; i < end; ++i) {
        const int c = managed[i];
        if (clen[c] != 2)
            continue;
        if (wstamp[c] == stamp) {
            w += wsum[c];
            continue;
        }
        // The clause is ACTIVE (no look-ahead satisfies a clause) and its
        // length counts the literals not false, so exactly two are: the scan
        // stops at the second, before the clause's end.
        long sum = 0;
        int notFalse = 0;
        for (int k = litOff[c]; notFalse < 2; ++k) {
            VELMOR_CHECK(k < litOff[c + 1], "a clause of length 2 has two literals not false");
            const int l = lit[k];
            const signed char lv = lval[l];
            if (lv == FALSE_V)
                continue;
            ++notFalse;
            if (lv == TRUE_V)
                continue;
            // weighted by the complement's short clauses
            const int complement = l ^ 1;
            sum += full ? 5L * len2[complement] + len3[complement] : len2[complement];
        }
        wstamp[c] = stamp;
        wsum[c] = sum;
        w += sum;
    }
    return w;
}

// examine1 (full weights) and examine2 (binary weights only).
int Engine::examine12(int v, bool full) {
    const int sv = VARIABLE_STACK.fill, sm = MANAGEDCLAUSE_STACK.fill, su = UNITCLAUSE_STACK.fill;
    for (int val = TRUE_V; val >= FALSE_V; --val) {
        const bool ok = lookaheadAssign(v, val) && branch(su) != -1;
        if (!ok) {
            restore(sv, sm, su);
            if (assignPermanent(v, 1 - val, NONE) == -1)
                conflict_pending = true;
            return -1;
        }
        (val == TRUE_V ? reduce_if_positive_nb : reduce_if_negative_nb)[v] = weight(sm, full);
        restore(sv, sm, su);
    }
    TESTED_VAR_STACK.push(v);
    return 1;
}

int Engine::examine3(int v) {
    const int sv = VARIABLE_STACK.fill, sm = MANAGEDCLAUSE_STACK.fill, su = UNITCLAUSE_STACK.fill;
    for (int val = TRUE_V; val >= FALSE_V; --val) {
        bool fail = !(lookaheadAssign(v, val) && branch(su) != -1);
        const long r = MANAGEDCLAUSE_STACK.fill - sm;
        (val == TRUE_V ? reduce_if_positive_nb : reduce_if_negative_nb)[v] = r;
        if (!fail && r > T_SEUIL && r > MAX_REDUCED) {
            MAX_REDUCED = r;
            if (further_examin(sm) == -1)
                fail = true;
        }
        restore(sv, sm, su);
        if (fail) {
            if (assignPermanent(v, 1 - val, NONE) == -1)
                conflict_pending = true;
            return -1;
        }
    }
    TESTED_VAR_STACK.push(v);
    return 1;
}

// Second-level look-ahead over the binary clauses that the enclosing
// look-ahead produced.
int Engine::further_examin(int from) {
    for (int i = from; i < MANAGEDCLAUSE_STACK.fill; ++i) {
        const int c = MANAGEDCLAUSE_STACK.d[i];
        if (clause_length[c] != 2)
            continue;
        for (int k = lit_off[c]; k < lit_off[c + 1]; ++k) {
            const int l = lits[k];
            const int x = varOf(l);
            if (var_state[x] != ACTIVE || test_flag[x] >= NB_SEARCH)
                continue;
            test_flag[x] = NB_SEARCH;
            int r;
            if (isPositive(l)) {
                if (clauses_of_length2[negativeOf(x)] == 0)
                    continue;
                r = further_examin_var(x, TRUE_V);
            } else {
                if (clauses_of_length2[positiveOf(x)] == 0)
                    continue;
                r = further_examin_var(x, FALSE_V);
            }
            if (r == -1) {
                MAX_REDUCED = -1;
                return -1;
            }
        }
    }
    return 1;
}

// further_examin_var_if_positive (firstValue TRUE) and _if_negative (FALSE):
// when the first value fails, the other one is forced inside the enclosing
// look-ahead; -1 when that fails too.
int Engine::further_examin_var(int x, int firstValue) {
    const int sv = VARIABLE_STACK.fill, sm = MANAGEDCLAUSE_STACK.fill, su = UNITCLAUSE_STACK.fill;
    const bool ok = lookaheadAssign(x, firstValue) && branch(su) != -1;
    restore(sv, sm, su);
    if (ok) {
        --NB_SEARCH;
        return 1;
    }
    return (lookaheadAssign(x, 1 - firstValue) && branch(su) != -1) ? 1 : -1;
}

// After an examine procedure fixed a variable: propagate.  -1 on a conflict.
int Engine::handleFixed() {
    if (conflict_pending) {
        conflict_pending = false;
        return -1;
    }
    return unitclause_process();
}

// One pass of the branching rule over the active variables: kind 2 (examine2
// candidates) or 1 (the best pre-selected variables).  -1 on a conflict.
int Engine::pass(int kind) {
    if (kind == 1)
        return passSelected();
    for (int v = 0; v < NB_VAR; ++v) {
        if (var_state[v] != ACTIVE)
            continue;
        const int n2 = clauses_of_length2[negativeOf(v)], p2 = clauses_of_length2[positiveOf(v)];
        if (!(n2 > 0 && p2 > 0 && (n2 > 1 || p2 > 1)))
            continue;
        if (examine12(v, false) == -1 && handleFixed() == -1)
            return -1;
    }
    return 1;
}

// Occurrence score of an active variable, from the short-clause counters of
// the current branching step: binary occurrences weigh five ternary (or
// longer) ones, and both signs must occur for a high score.
long long Engine::occurrenceScore(int v) const {
    const long long p = 5LL * clauses_of_length2[positiveOf(v)] + clauses_of_length3[positiveOf(v)];
    const long long n = 5LL * clauses_of_length2[negativeOf(v)] + clauses_of_length3[negativeOf(v)];
    return p * n * 1024 + p + n;
}

// The last pass looks ahead (both values, full weights) on the SELECTED
// active variables of highest occurrence score only, in ascending variable
// order; ties go to the lower variable.  Every active variable stays a
// possible branching variable later, so the search remains complete: the
// bound only spares look-aheads.
int Engine::passSelected() {
    int chosen[SELECTED];
    long long score[SELECTED];
    int n = 0;
    for (int v = 0; v < NB_VAR; ++v) {
        if (var_state[v] != ACTIVE)
            continue;
        const long long s = occurrenceScore(v);
        if (n == SELECTED && s <= score[n - 1])
            continue;
        int k = n < SELECTED ? n++ : n - 1;
        for (; k > 0 && score[k - 1] < s; --k) {
            score[k] = score[k - 1];
            chosen[k] = chosen[k - 1];
        }
        score[k] = s;
        chosen[k] = v;
    }
    for (int i = 1; i < n; ++i)  // ascending variable order
        for (int k = i; k > 0 && chosen[k - 1] > chosen[k]; --k)
            std::swap(chosen[k - 1], chosen[k]);
    for (int i = 0; i < n; ++i) {
        const int v = chosen[i];
        if (var_state[v] != ACTIVE)
            continue;
        if (examine12(v, true) == -1 && handleFixed() == -1)
            return -1;
    }
    return 1;
}

// Counts the ACTIVE clauses of an occurrence list by length: two, and any
// other.  Branch-free: which clauses are active or binary follows no pattern
// the processor could predict.
void Engine::countShort(const int* p, const int* e, int& n2, int& nOther) const {
    const int* clen = clause_length.data();
    int two = 0, active = 0;
    for (; p != e; ++p) {
        const int len = clen[*p];
        active += len < SATISFIED;
        two += len == 2;
    }
    n2 = two;
    nOther = active - two;
}

int Engine::choose_and_instantiate_variable_in_clause() {
    TESTED_VAR_STACK.fill = 0;
    MAX_REDUCED = -1;
    for (int v = 0; v < NB_VAR; ++v) {
        if (var_state[v] != ACTIVE)
            continue;
        reduce_if_positive_nb[v] = reduce_if_negative_nb[v] = 0;
        int n2 = 0, n3 = 0, p2 = 0, p3 = 0;
        const int* occ = occ_list.data();
        const int negative = 2 * v + 1, positive = 2 * v;
        countShort(occ + occ_off[negative], occ + occ_off[negative + 1], n2, n3);
        clauses_of_length2[negative] = n2;
        clauses_of_length3[negative] = n3;
        if (n2 == 0 && n3 == 0) {  // pure positive (or in no active clause)
            assignPermanent(v, TRUE_V, NONE);
            continue;
        }
        countShort(occ + occ_off[positive], occ + occ_off[positive + 1], p2, p3);
        clauses_of_length2[positive] = p2;
        clauses_of_length3[positive] = p3;
        if (p2 == 0 && p3 == 0) {  // pure negative
            assignPermanent(v, FALSE_V, NONE);
            continue;
        }
        if (n2 > 0 && p2 > 0 && n2 + p2 > 3) {
            if (examine3(v) == -1 && handleFixed() == -1)
                return -1;
        }
    }
    if (TESTED_VAR_STACK.fill <= 9) {
        TESTED_VAR_STACK.fill = 0;
        if (pass(2) == -1)
            return -1;
    }
    if (TESTED_VAR_STACK.fill <= 9) {
        TESTED_VAR_STACK.fill = 0;
        if (pass(1) == -1)
            return -1;
    }
    if (TESTED_VAR_STACK.fill == 0)
        return 0;

    int best = -1;
    long long bestScore = 0;
    for (int i = 0; i < TESTED_VAR_STACK.fill; ++i) {
        const int v = TESTED_VAR_STACK.d[i];
        if (var_state[v] != ACTIVE)
            continue;
        const long long p = reduce_if_positive_nb[v], n = reduce_if_negative_nb[v];
        const long long score = p * n * 1024 + p + n + 1;
        if (best < 0 || score > bestScore) {
            best = v;
            bestScore = score;
        }
    }
    if (best < 0)
        return 0;

    ++counters.branches;
    saved_clause_stack[best] = CLAUSE_STACK.fill;
    saved_managedclause_stack[best] = MANAGEDCLAUSE_STACK.fill;
    if (assignPermanent(best, TRUE_V, FALSE_V) == -1)
        return -1;  // backtracking tries FALSE
    return 1;
}

bool Engine::solve(int nbVar, const std::vector<int>& inLits, const std::vector<int>& inStart,
                   std::vector<char>* model, bool clean) {
    counters = Counters();
    conflict_pending = false;
    if (nbVar < 0)
        nbVar = 0;
    VARIABLE_STACK.fill = UNITCLAUSE_STACK.fill = TESTED_VAR_STACK.fill = 0;
    CLAUSE_STACK.fill = MANAGEDCLAUSE_STACK.fill = 0;

    bool sat = false;
    if (build(nbVar, inLits, inStart, clean) == 1) {
        MANAGEDCLAUSE_STACK.fill = VARIABLE_STACK.fill = CLAUSE_STACK.fill = 0;
        T_SEUIL = NB_VAR / 6;
        dpl();
        sat = CLAUSE_STACK.fill == NB_CLAUSE;
    }
    if (sat && model) {
        model->assign((std::size_t)nbVar + 1, 0);
        for (int v = 0; v < nbVar; ++v)
            (*model)[v + 1] = var_state[v] == PASSIVE && var_current_value[v] == TRUE_V;
    }
    return sat;
}

Engine& engine() {
    static Engine e;
    return e;
}

}  // namespace

bool solve(int nbVar, const std::vector<int>& lits, const std::vector<int>& start,
           std::vector<char>* model, bool clean) {
    return engine().solve(nbVar, lits, start, model, clean);
}

bool solve(int nbVar, const std::vector<std::vector<int> >& clauses, std::vector<char>* model) {
    std::vector<int> lits, start(1, 0);
    for (const std::vector<int>& c : clauses) {
        lits.insert(lits.end(), c.begin(), c.end());
        start.push_back((int)lits.size());
    }
    return engine().solve(nbVar, lits, start, model, false);
}

const Counters& lastCounters() { return engine().counters; }

}  // namespace satz

}  // namespace velmor::checker
