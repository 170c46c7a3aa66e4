// Built-in literals in SQL: the classification of predicate names, the pass
// over a rule's positive body that prepares each built-in, and the
// translation of one built-in into conditions or computing expressions.
#include <cstring>
#include <iostream>

#include "core/options.h"
#include "dbeval/statements/column_text.h"
#include "database/evaluation_failed.h"
#include "dbeval/statements/sql_generator.h"
#include "dbeval/statements/sql_text.h"

namespace velmor::dbeval {

using database::Function;

namespace {

using sqltext::placeholder;
using sqltext::positionOf;

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    // The size test comes first because s.size() - n would wrap round for a string shorter than
    // the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// These kinds become database function calls: their arguments use the external placeholder, and an
// unbound one gets no entry of the integer table.
bool isExternalKind(T_BUILTIN k) { return k == BI_EXTERNAL || k == BI_LIST; }

}  // namespace

// Exact spellings are tried first, so #int is settled before the tests on names that begin with #.
// BI_NONE means an ordinary predicate, which the other methods read as a table.
T_BUILTIN SqlStatementGenerator::isBuiltIn(const std::string& name) const {
    static const std::pair<const char*, T_BUILTIN> exact[] = {
        {"#succ", BI_SUCC}, {"#int", BI_INT},  {"+", BI_PLUS},     {"*", BI_TIMES},
        {"<", BI_LESS},     {">", BI_GREATER}, {"<=", BI_LESS_EQ}, {">=", BI_GREATER_EQ},
        {"==", BI_EQUAL},   {"!=", BI_UNEQUAL}};
    for (const auto& e : exact)
        if (name == e.first)
            return e.second;
    if (name.size() >= 2 && name[0] == '#') {
        // List endings win over registered functions: #myhead ends in head and is BI_LIST even
        // when externalFunctions holds myhead.
        if (name.size() > 3) {
            static const char* const endings[] = {"head",      "tail",     "pack",   "cat",
                                                  "memberNth", "packHTok", "unpack", "packDummy"};
            for (const char* e : endings)
                if (endsWith(name, e))
                    return BI_LIST;
        }
        // The registered names carry no leading #, so it is cut off before comparing. Without a
        // set, such a name stays BI_NONE.
        if (externalFunctions) {
            const std::string rest = name.substr(1);
            for (const std::string& f : *externalFunctions)
                if (f == rest)
                    return BI_EXTERNAL;
        }
    }
    return BI_NONE;
}

// Rewrites recorded expressions that mention the text and tells whether one changed;
// bindCallResult enters the result under its own key when none did.
bool BuiltinReplacement::updateReplacement(const std::string& text,
                                           const std::string& replacement) {
    bool changed = false;
    for (auto& entry : *this) {
        // An expression that is exactly the text is searched for its own key instead, so an entry
        // that maps X to r stays a link to r, which finalizeStatement can follow later.
        if (entry.second == text) {
            std::string copy = text;
            if (replaceAll(copy, entry.first, replacement) > 0) {
                entry.second = copy;
                changed = true;
            }
        } else {
            std::string copy = entry.second;
            if (replaceAll(copy, text, replacement) > 0) {
                entry.second = copy;
                changed = true;
            }
        }
    }
    return changed;
}

// Expands function placeholders: if Y stands for f(t.a), then g(Y) becomes g(f(t.a)). A further
// pass is needed when an inserted expression holds a placeholder itself.
bool SqlStatementGenerator::finalizeStatement(std::string* text,
                                              const BuiltinReplacement& replacements) const {
    if (!contains(*text, "externalBuiltInAlias"))
        return false;
    bool any = false;
    // Expressions that name each other in a ring would never settle: the
    // passes are bounded by the number of entries.
    for (size_t pass = 0; pass <= replacements.size(); ++pass) {
        bool replaced = false;
        // A value that holds its own key would grow with each pass, so it is skipped, as is a key
        // without the dot of a table.column text.
        for (const auto& entry : replacements)
            if (entry.second.find(entry.first) == std::string::npos && contains(entry.first, "."))
                if (replaceAll(*text, entry.first, entry.second) > 0)
                    replaced = true;
        any = any || replaced;
        if (!replaced || !contains(*text, "externalBuiltInAlias"))
            break;
    }
    return any;
}

// Finds what gives the term its value and writes the SQL for it to out. Returns 0 if nothing does
// (out is then the placeholder of i, j itself), 1 for a column of an ordinary literal, 2 for the
// placeholder of an earlier built-in. In p(X), #succ(X,Y), +(Y,1,Z) the Y of the addition, i = 3,
// gives 2 and the placeholder of literal 2, argument 2.
int SqlStatementGenerator::searchElement(const Rule& rule, const TERM& term, unsigned i, unsigned j,
                                         std::string& out, T_BUILTIN kind,
                                         std::string* type) const {
    out = placeholder(isExternalKind(kind), i, j);
    int result = 0;
    const Body& body = *rule.body;
    for (size_t b = 0; b < body.separator; ++b) {
        const ATOM& a = body[b].atom;
        if (a.isAggregate())
            continue;
        const unsigned p = static_cast<unsigned>(b + 1);
        const T_BUILTIN k = isBuiltIn(a.getPredName());
        if (k == BI_NONE) {
            if (a.getArity() == 0)
                continue;
            unsigned kp = positionOf(a, term);
            if (!kp)
                continue;
            out = sqlName(alias(getTableName(a.getPredName()), p, ALIAS_POSITIVE, 0)) + "." +
                  sqlName(attributeName(a.getPredName(), kp));
            if (type)
                *type = attributeType(a.getPredName(), kp);
            // A column settles the search at once, wherever in the body its literal stands, and
            // overrides a built-in found before it.
            return 1;
        }
        // Built-ins are translated from left to right, so one at or after i has no value to offer
        // yet. Of the earlier ones, the first that holds the term is kept.
        if (p >= i || result == 2)
            continue;
        unsigned kp = positionOf(a, term);
        // In a function call an x-variable also matches a plain variable of the same index, which
        // positionOf did not report.
        if (!kp && isExternalKind(k) && term.isXVariable() && a.getParams()) {
            const std::vector<TERM>& params = *a.getParams();
            for (unsigned q = 0; q < params.size() && !kp; ++q)
                if (params[q].isVariable() && params[q].index == term.index)
                    kp = q + 1;
        }
        if (kp) {
            out = placeholder(isExternalKind(k), p, kp);
            if (type)
                *type = isExternalKind(k) ? "" : "INTEGER";
            result = 2;
        }
    }
    return result;
}

// True if the last argument of a function call, its result, is the right side of an == literal and
// occurs in no literal other than equalities, aggregates aside. bindCallResult may then record the
// call as the value of the result instead of holding it as a condition. #f(X,R), Y == R gives
// true; adding q(R) anywhere in the body gives false.
bool SqlStatementGenerator::testEqual(const Rule& rule, size_t literal) const {
    const Body& body = *rule.body;
    const ATOM& self = body[literal].atom;
    if (!isExternalKind(isBuiltIn(self.getPredName())) || self.getArity() == 0)
        return false;
    const TERM& r = self.getParam(self.getArity() - 1);
    bool equality = false;
    for (size_t b = 0; b < body.separator; ++b) {
        if (b == literal)
            continue;
        const ATOM& a = body[b].atom;
        if (a.isAggregate())
            continue;
        if (isBuiltIn(a.getPredName()) == BI_EQUAL) {
            if (a.getArity() == 2 && a.getParam(1) == r)
                equality = true;
        } else if (positionOf(a, r)) {
            return false;
        }
    }
    return equality;
}

// Goes through the positive body from left to right, because a built-in may need the expression an
// earlier one has recorded. Each argument adds one entry to three parallel lists: its SQL text, a
// binding digit (0 unbound, 1 constant or column, 2 earlier built-in or repeated variable) and a
// sort (s symbolic constant, i integer, t text column).
BuiltinReplacement SqlStatementGenerator::resolveBuiltInAtom(const Rule& rule) {
    BuiltinReplacement replacements;
    // Placeholders are numbered by position within a rule, so one left from the previous rule
    // could mark an unrelated value here as arithmetic.
    arithmeticPlaceholders.clear();
    const Body& body = *rule.body;
    for (size_t b = 0; b < body.separator; ++b) {
        const ATOM& a = body[b].atom;
        if (a.isAggregate())
            continue;
        const T_BUILTIN kind = isBuiltIn(a.getPredName());
        if (kind == BI_NONE)
            continue;
        const unsigned i = static_cast<unsigned>(b + 1);
        std::vector<std::string> arguments;
        std::string binding;
        std::string sorts;
        for (unsigned j = 1; j <= a.getArity(); ++j) {
            const TERM& t = a.getParam(j - 1);
            if (t.isConstant()) {
                const bool function = kind == BI_EXTERNAL || kind == BI_LIST;
                arguments.push_back(
                    sqlString(function ? column_text::unmarked(constantText(t)) : constantText(t)));
                binding += '1';
                sorts += 's';
            } else if (t.isInt()) {
                arguments.push_back(std::to_string(t.getInt()));
                binding += '1';
                sorts += 'i';
            } else if (t.isVariable() || t.isXVariable()) {
                // A variable met again in the same built-in, unbound the
                // first time, is that one value: it names the first
                // occurrence's integer column and is enumerated once.
                const unsigned first = positionOf(a, t);
                // In +(X,X,Z) with X unbound, the second X takes the placeholder of the first and
                // the digit 2, so one entry of the integer table serves both.
                if (first != 0 && first < j && binding[first - 1] == '0') {
                    arguments.push_back(arguments[first - 1]);
                    binding += '2';
                    sorts += 'i';
                    continue;
                }
                std::string out, type;
                int found = searchElement(rule, t, i, j, out, kind, &type);
                arguments.push_back(out);
                binding += static_cast<char>('0' + found);
                sorts += found == 1 && !isNumericType(type) ? 't' : 'i';
                // An unbound argument ranges over the integer table under its own alias;
                // computeOrHold takes the entry out again if it computes the value. Equality is
                // left out because makeEquality can take the value from the other side.
                if (found == 0 && !isExternalKind(kind) && kind != BI_EQUAL)
                    fromText += (fromText.empty() ? " FROM " : ", ") + sqlName(integerTable) + " " +
                                alias("", i, ALIAS_BUILTIN, j);
            } else {
                std::cerr << "Wrong params type." << std::endl;
            }
        }
        makeBuiltIn(body[b], kind, arguments, binding, replacements, testEqual(rule, b), sorts);
    }
    // Computed values that reach the head stay within 0..maxInteger, as the
    // integers do. Function results are no arithmetic, whatever the name
    // of their database function.
    for (const auto& entry : replacements) {
        // The test uses the expression, not its key, since replaceInSelect has already put it in
        // the head. With maxInteger 10 and (t.a + 1), a row with t.a = 10 gives 11 and is dropped.
        const std::string& e = entry.second;
        if (!selectMentions(e) || !arithmeticPlaceholders.count(entry.first))
            continue;
        // A negative maxInteger means that no bound is set, so there is no upper limit to write.
        if (maxInteger < 0)
            reportMissingBound();
        whereText += (whereText.empty() ? " WHERE (" : " AND (") + e + " >= 0 AND " + e +
                     " <= " + std::to_string(maxInteger) + ")";
    }
    return replacements;
}

// Operands are resolved first, so the cases below see final SQL text. Comparisons and
// multiplication become conditions, while successor, addition, equality and function calls may
// instead record an expression and change the head.
void SqlStatementGenerator::makeBuiltIn(const Literal& literal, T_BUILTIN kind,
                                        std::vector<std::string> a, std::string binding,
                                        BuiltinReplacement& replacements, bool equality,
                                        std::string sorts) {
    const BuiltinOperands o =
        operandsOf(kind, std::move(a), std::move(binding), std::move(sorts), replacements);
    // The parentheses keep an OR built by orderTest apart from the ANDs that join the conditions.
    auto hold = [this](const std::string& condition) {
        whereText += (whereText.empty() ? " WHERE (" : " AND (") + condition + ")";
    };
    switch (kind) {
        case BI_SUCC:
            // #succ(X,Y) is held as X = Y - 1 unless one of the two can be computed.
            computeOrHold(literal, o, o.arg(0) + " = " + opOne(o, 1, " - "), kind, replacements);
            return;
        case BI_PLUS:
            computeOrHold(literal, o, operation(o, 0, " + ", 1) + " = " + o.arg(2), kind,
                          replacements);
            return;
        case BI_INT: {
            // A placeholder still standing here is a column of the integer table, whose values are
            // within the range already. Columns of facts, constants and computed expressions go on
            // to the test.
            if (contains(o.arg(0), "builtInAlias"))
                return;
            if (maxInteger < 0)
                reportMissingBound();
            const std::string x = o.arg(0);
            hold(x + " >= 0 AND " + x + " <= " + std::to_string(maxInteger));
            return;
        }
        case BI_TIMES:
            // No argument of a product is computed. In *(2,3,Z) with Z unbound, Z is enumerated
            // and the condition 2 * 3 = Z keeps the integer 6.
            hold(operation(o, 0, " * ", 1) + " = " + o.arg(2));
            return;
        case BI_LESS:
            hold(orderTest("<", o.arg(0), o.sort(0), o.arg(1), o.sort(1)));
            return;
        case BI_GREATER:
            hold(orderTest(">", o.arg(0), o.sort(0), o.arg(1), o.sort(1)));
            return;
        case BI_LESS_EQ:
            hold(orderTest("<=", o.arg(0), o.sort(0), o.arg(1), o.sort(1)));
            return;
        case BI_GREATER_EQ:
            hold(orderTest(">=", o.arg(0), o.sort(0), o.arg(1), o.sort(1)));
            return;
        case BI_UNEQUAL:
            hold(equalityTest(false, o.arg(0), o.sort(0), o.arg(1), o.sort(1)));
            return;
        case BI_EQUAL:
            makeEquality(literal, o, replacements);
            return;
        case BI_EXTERNAL:
        case BI_LIST:
            makeFunctionCall(literal, kind, o.a, replacements, equality);
            return;
        default:
            database::FailEvaluation("Unhandled built-in");
    }
}

// Prepares the operands for one built-in. Arithmetic and comparisons get the expression of an
// earlier built-in in place of its placeholder; function calls keep arguments with digit 2 as they
// are, for finalizeStatement to expand.
SqlStatementGenerator::BuiltinOperands SqlStatementGenerator::operandsOf(
    T_BUILTIN kind, std::vector<std::string> a, std::string binding, std::string sorts,
    const BuiltinReplacement& replacements) const {
    BuiltinOperands o{std::move(a), std::vector<bool>(), {}, std::move(binding), std::move(sorts)};
    // Operands already computed in 64 bits: expressions of arithmetic and
    // text columns read as numbers.
    const char bound = isExternalKind(kind) ? '1' : '2';
    o.wide.assign(o.a.size(), false);
    for (size_t p = 0; p < o.a.size() && p < o.binding.size(); ++p)
        if (o.binding[p] == bound) {
            // A placeholder without an entry is not computed: it is enumerated and stays a column
            // of the integer table.
            auto e = replacements.find(o.a[p]);
            if (e != replacements.end()) {
                // This must come before o.a[p] is overwritten, since the set is keyed by the
                // placeholder.
                o.wide[p] = arithmeticPlaceholders.count(o.a[p]) != 0;
                o.a[p] = e->second;
            }
        }
    // The positions are in ascending order, so computeOrHold tries the leftmost unbound argument
    // first.
    for (size_t p = 0; p < o.binding.size(); ++p)
        if (o.binding[p] == '0')
            o.unbound.push_back(p);
    // Arithmetic reads integers only: a text column through the guarded
    // cast, so a symbol in it (or a symbolic constant) makes the built-in
    // false, as it never holds for a symbol.
    if (kind == BI_SUCC || kind == BI_PLUS || kind == BI_TIMES || kind == BI_INT)
        for (size_t p = 0; p < o.a.size(); ++p)
            if (o.sort(p) != 'i') {
                o.a[p] = numeric(o.a[p]);
                o.wide[p] = true;
            }
    return o;
}

// x op y in 64 bits, as memory computes: values stay integers of the
// language, and a result beyond them makes the built-in false instead of
// failing the statement.
std::string SqlStatementGenerator::operation(const BuiltinOperands& o, size_t x, const char* op,
                                             size_t y) const {
    return widened(o.arg(x), x < o.wide.size() && o.wide[x], op, o.arg(y),
                   y < o.wide.size() && o.wide[y]);
}

// The 1 takes the type of the other operand, so at most x is cast.
std::string SqlStatementGenerator::opOne(const BuiltinOperands& o, size_t x, const char* op) const {
    return widened(o.arg(x), x < o.wide.size() && o.wide[x], op, "1", false);
}

// Solves the relation for argument u, counted from 0. #succ(X,Y) gives Y - 1 or X + 1; +(X,Y,Z)
// gives Z - Y, Z - X or X + Y, so X in +(X,3,8) is 8 - 3 = 5. The outer parentheses keep the
// expression whole inside a larger one.
std::string SqlStatementGenerator::arithmeticValue(const BuiltinOperands& o, T_BUILTIN kind,
                                                   size_t u) const {
    if (kind == BI_SUCC)
        return u == 0 ? "(" + opOne(o, 1, " - ") + ")" : "(" + opOne(o, 0, " + ") + ")";
    if (u == 0)
        return "(" + operation(o, 2, " - ", 1) + ")";
    if (u == 1)
        return "(" + operation(o, 2, " - ", 0) + ")";
    return "(" + operation(o, 0, " + ", 1) + ")";
}

// At most one argument is computed, and its expression then replaces the condition. With
// #succ(X,Y), both unbound and in the head, X becomes Y - 1 and Y stays enumerated; Y = 0 would
// give X = -1, which the range condition of resolveBuiltInAtom drops.
void SqlStatementGenerator::computeOrHold(const Literal& literal, const BuiltinOperands& o,
                                          const std::string& held, T_BUILTIN kind,
                                          BuiltinReplacement& replacements) {
    // Successor and addition compute their first unbound argument that
    // reaches the head, or else hold as a condition. A variable at two
    // positions of the built-in is enumerated, never computed from itself.
    auto shared = [&](size_t u) {
        const ATOM& self = literal.atom;
        for (unsigned k = 0; k < self.getArity(); ++k)
            if (k != u && self.getParam(k) == self.getParam(static_cast<unsigned>(u)))
                return true;
        return false;
    };
    for (size_t u : o.unbound) {
        if (shared(u))
            continue;
        const std::string& placeholderText = o.a[u];
        // A variable outside the head stays enumerated, so that conditions and later built-ins can
        // read its integer column.
        if (!selectMentions(placeholderText))
            continue;
        std::string E = arithmeticValue(o, kind, u);
        replacements[placeholderText] = E;
        // Membership makes resolveBuiltInAtom add the range condition and operandsOf treat the
        // value as 64 bits wide.
        arithmeticPlaceholders.insert(placeholderText);
        // Every place of the head that holds the variable.
        replaceInSelect(placeholderText, E);
        // The text before the last dot is the alias, which rebuilds the FROM entry added by
        // resolveBuiltInAtom. Left in, the entry would multiply the rows by the size of the
        // integer table.
        std::string aliasPart = placeholderText.substr(0, placeholderText.rfind('.'));
        std::string entry = sqlName(integerTable) + " " + aliasPart;
        size_t f = fromText.find(entry);
        if (f != std::string::npos)
            fromText.erase(f, entry.size());
        normalizeFrom(fromText);
        return;
    }
    whereText += (whereText.empty() ? " WHERE (" : " AND (") + held + ")";
}

void SqlStatementGenerator::makeEquality(const Literal& literal, const BuiltinOperands& o,
                                         BuiltinReplacement& replacements) {
    const std::string& binding = o.binding;
    // With the same text on both sides, as in X == X, there is nothing to compare or to replace.
    if (binding.size() < 2 || o.arg(0) == o.arg(1))
        return;
    const TERM& first = literal.atom.getParam(0);
    bool firstIsVariable = first.isVariable() || first.isXVariable();
    if (binding[0] == '0' && binding[1] != '0' && firstIsVariable) {
        // X == value with X bound nowhere else: X is that value.
        replacements[o.a[0]] = o.arg(1);
        // The head gets the value now, while later built-ins find it through the entry. The key
        // stays out of arithmeticPlaceholders, so X == 50 adds no range condition of its own.
        replaceInSelect(o.a[0], o.arg(1));
    } else if ((binding[0] != '0' && binding[1] != '0') || !firstIsVariable) {
        // Both sides have values: they must agree, also when the first side
        // is a variable.
        whereText += (whereText.empty() ? " WHERE (" : " AND (") +
                     equalityTest(true, o.arg(0), o.sort(0), o.arg(1), o.sort(1)) + ")";
    }
}

// Builds the call from all arguments but the last, which stands for the result. An unknown name
// returns false, and makeFunctionCall then adds nothing for the literal.
bool SqlStatementGenerator::functionCall(const std::string& name, T_BUILTIN kind,
                                         const std::vector<std::string>& a,
                                         std::string& call) const {
    auto f = tables.functions.find(name);
    if (f == tables.functions.end()) {
        std::cerr << (kind == BI_EXTERNAL ? "Error0: " : "Error1: ") << name << " not exists"
                  << std::endl;
        return false;
    }
    // The first character of dbName is a mark and not part of the name used in SQL.
    std::string fname = f->second.dbName.empty() ? "" : f->second.dbName.substr(1);
    bool dummy = false;
    // Cutting the five letters of Dummy leaves pack, which then gets an empty list as its last
    // argument: 'a' and a result give pack('a', '[]'), a result alone gives pack('[]').
    if (kind == BI_LIST && fname.size() > 8 && endsWith(fname, "packDummy")) {
        fname.erase(fname.size() - 5);
        dummy = true;
    }
    call = fname + "(";
    // Comparing k + 1 also works for an empty list, where a.size() - 1 would wrap round.
    for (size_t k = 0; k + 1 < a.size(); ++k)
        call += (k ? ", " : "") + a[k];
    if (dummy)
        call += a.size() > 1 ? ", '[]'" : "'[]'";
    call += ")";
    return true;
}

void SqlStatementGenerator::makeFunctionCall(const Literal& literal, T_BUILTIN kind,
                                             const std::vector<std::string>& a,
                                             BuiltinReplacement& replacements, bool equality) {
    std::string call;
    if (!functionCall(literal.atom.getPredName(), kind, a, call))
        return;
    const std::string r = a.empty() ? std::string() : a.back();
    std::string pending;  // a condition without its opening
    // The first call with a given placeholder as result becomes its expression. A second one must
    // agree with it: #f(X,R), #g(X,R) leaves f(t.a) = g(t.a) pending.
    auto record = [&]() {
        if (!contains(r, "externalBuiltInAlias"))
            return;
        auto e = replacements.find(r);
        if (e == replacements.end())
            replacements[r] = call;
        else
            pending = e->second + " = " + call;
    };
    // The order decides what is recorded, as the lambda reads call by reference: an external call
    // goes in with its nested placeholders, a list call already expanded.
    if (kind == BI_EXTERNAL) {
        record();
        finalizeStatement(&call, replacements);
    } else {
        finalizeStatement(&call, replacements);
        record();
    }
    bindCallResult(r, call, equality, pending, replacements);
}

// Puts the call in place of its result in the conditions so far, the recorded expressions and the
// head, or else requires the two to be equal.
void SqlStatementGenerator::bindCallResult(const std::string& r, const std::string& call,
                                           bool equality, std::string pending,
                                           BuiltinReplacement& replacements) {
    auto P = [this]() { return whereText.empty() ? " WHERE (" : " AND ("; };
    // This has to precede the condition r = call added below, which would otherwise turn into call
    // = call.
    bool replaced = contains(r, ".") && replaceAll(whereText, r, call) > 0;
    if (replaced) {
        // A placeholder is fully replaced by the call, but a column has its own stored value,
        // which must still equal it.
        if (!contains(r, "externalBuiltInAlias"))
            whereText += P() + r + " = " + call + ")";
    } else if (contains(r, "externalBuiltInAlias") || equality) {
        if (!replacements.updateReplacement(r, call))
            replacements[r] = call;
    } else {
        // Here r is no function placeholder, so record left pending empty and nothing is
        // overwritten. #f(X,3) gives 3 = f(t.a).
        pending = r + " = " + call;
    }
    // The dot tells a column or placeholder from a plain number: replacing a result of 3 would
    // change unrelated digits in the head.
    if (contains(r, "."))
        replaceInSelect(r, call);
    if (!pending.empty())
        whereText += P() + pending + ")";
    if (contains(r, ".")) {
        replaceAll(fromText, sqlName(integerTable) + " " + r.substr(0, r.rfind('.')), "");
        normalizeFrom(fromText);
    }
}

// With 32-bit integers, 2147483647 + 1 would overflow and fail the statement. For a column plus 1
// the column is cast; for 5 + 3 the 5 is.
std::string SqlStatementGenerator::widened(const std::string& x, bool xWide, const char* op,
                                           const std::string& y, bool yWide) const {
    if (!dialect.narrowIntegers)
        return x + op + y;
    auto literal = [](const std::string& v) {
        // After an optional minus sign at least one digit is required, so an empty text or a lone
        // sign is no literal.
        size_t k = !v.empty() && v[0] == '-' ? 1 : 0;
        return k < v.size() && v.find_first_not_of("0123456789", k) == std::string::npos;
    };
    // An integer literal takes the type of the other operand; of two
    // literals the first is cast.
    const bool xBare = xWide || (literal(x) && !literal(y));
    const bool yBare = yWide || literal(y);
    return (xBare ? x : integerCast(x)) + op + (yBare ? y : integerCast(y));
}

std::string SqlStatementGenerator::asText(const std::string& x) const {
    return "CAST(" + x + " AS " + dialect.textCast + ")" + dialect.textCollation;
}

std::string SqlStatementGenerator::columnsEqual(const std::string& x, const std::string& typeX,
                                                const std::string& y,
                                                const std::string& typeY) const {
    return equalityTest(true, x, isNumericType(typeX) ? 'i' : 't', y,
                        isNumericType(typeY) ? 'i' : 't');
}

std::string SqlStatementGenerator::joinEquality(const std::string& x, const std::string& typeX,
                                                const std::string& y,
                                                const std::string& typeY) const {
    // Columns of like type are compared bare, which leaves an index on them usable; a mixed pair
    // needs the cast.
    if (isNumericType(typeX) == isNumericType(typeY))
        return x + "=" + y;
    return columnsEqual(x, typeX, y, typeY);
}

std::string SqlStatementGenerator::equalityTest(bool equal, const std::string& x, char sx,
                                                const std::string& y, char sy) const {
    const std::string op = equal ? " = " : " <> ";
    // A symbolic constant differs from any integer, so the result is fixed without reading a row.
    if ((sx == 's' && sy == 'i') || (sx == 'i' && sy == 's'))
        return equal ? "1 = 0" : "1 = 1";
    // The integer is cast to text and not the reverse, so a symbol in the column cannot fail the
    // cast, and the text 07 stays different from 7.
    if (sx == 't' && sy == 'i')
        return x + op + asText(y);
    if (sx == 'i' && sy == 't')
        return asText(x) + op + y;
    return x + op + y;
}

std::string SqlStatementGenerator::orderTest(const std::string& op, const std::string& x, char sx,
                                             const std::string& y, char sy) const {
    if (sx == 'i' && sy == 'i')
        return x + " " + op + " " + y;
    if (sx == 's' && sy == 's')
        return spelling(x) + " " + op + " " + spelling(y);
    // Swapping the sides turns 5 > x into x < 5, so the cases below deal with < and <= alone.
    if (op == ">" || op == ">=")
        return orderTest(op == ">" ? "<" : "<=", y, sy, x, sx);
    // x < y (or x <= y): x a symbol and y an integer; both symbols in text
    // order; both integers in value order. A text column's value is an
    // integer exactly when the guarded cast gives one.
    auto integer = [this](const std::string& v, char s, bool is) {
        // An empty string means that the sort already answers the question and no test is needed.
        return s == 't' ? "(" + numeric(v) + (is ? ") IS NOT NULL" : ") IS NULL") : std::string();
    };
    auto both = [](const std::string& a, const std::string& b) {
        return a.empty() ? b : b.empty() ? a : a + " AND " + b;
    };
    std::vector<std::string> cases;
    // Symbols come before integers. For a symbolic constant against an integer both tests are
    // empty, and the comparison holds for each row.
    if (sx != 'i' && sy != 's') {
        const std::string c = both(integer(x, sx, false), integer(y, sy, true));
        if (c.empty())
            return "1 = 1";
        cases.push_back(c);
    }
    if (sx != 'i' && sy != 'i')
        cases.push_back(both(both(integer(x, sx, false), integer(y, sy, false)),
                             spelling(x) + " " + op + " " + spelling(y)));
    // A symbol needs no test of its own here: its guarded cast is null, and a comparison with null
    // is not true.
    if (sx != 's' && sy != 's')
        cases.push_back((sx == 't' ? numeric(x) : x) + " " + op + " " +
                        (sy == 't' ? numeric(y) : y));
    // What remains is an integer against a symbolic constant, which it cannot precede.
    if (cases.empty())
        return "1 = 0";
    if (cases.size() == 1)
        return cases.front();
    // For a text column x < 5 there are two cases, cast is null or cast < 5: abc passes by the
    // first, 3 by the second and 7 by neither.
    std::string out;
    for (const std::string& c : cases)
        out += (out.empty() ? "(" : " OR (") + c + ")";
    return out;
}

}  // namespace velmor::dbeval
