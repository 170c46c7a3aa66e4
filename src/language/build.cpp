/*
 * Turns what the grammar has recognised into terms, atoms and statements, and files those in the
 * program of the reading. Small makers build terms and atoms; the Finish functions then
 * standardise aggregates, apply the pending rewriting and hand over to newRule, newConstraint or
 * newWeakConstraint. These bind equalities, check safety and the number of variables, move the
 * statement into the program, and free what is left whether or not it was filed. QueryStatement
 * does its own filing, and objects are opened and closed around the statements they hold. The
 * steps share LocalVariables, which numbers the variables of one statement and is reset at its
 * end, and the currentObject of Reader(), which decides where rules and facts go.
 */
#include "language/build.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "core/cost.h"
#include "core/print.h"
#if __has_include("database/odbc.h")
#include "database/odbc.h"
// Set only when the database header can be found. Without it the import and export directives
// still have their quoting checked, but record nothing.
#define VELMOR_HAVE_ODBC_RECORDS 1
#endif
#include "language/aggregates.h"
#include "language/lists.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "language/safety.h"
#include "language/token_text.h"

namespace velmor {
namespace language {

#ifdef VELMOR_HAVE_ODBC_RECORDS
using database::odbcAddImport;
#endif

using RULE_T = TRULE<ATOM, TLITERAL<ATOM>>;
using CONJ_T = TCONJUNCTION<TLITERAL<ATOM>>;

namespace {

// Prints and counts. Code that wants a mere warning calls ReportReadError directly, which leaves
// the error count alone.
void Error(RuleReading& reading, const char* message) {
    ReportReadError(&reading.status, message);
    reading.countError();
}

void Error(RuleReading& reading, const std::string& message) { Error(reading, message.c_str()); }

bool IsVariableName(const char* name) {
    // The cast matters for bytes above 127: where char is signed they would be negative, and
    // isupper is undefined for such values.
    return std::isupper(static_cast<unsigned char>(name[0])) != 0;
}

// A statement must fit the grounder's substitution.
bool FitsSubstitution(RuleReading& reading, const char* what) {
    // Exactly kMaxVariables variables still fit; one more is reported, and the callers then drop
    // the statement.
    if (LocalVariables.count <= velmor::language::kMaxVariables)
        return true;
    Error(reading, std::string(what) + " uses " + std::to_string(LocalVariables.count) +
                       " variables, more than the " +
                       std::to_string(velmor::language::kMaxVariables) +
                       " supported in one statement");
    return false;
}

// Object 0 stands for "outside any object", so it gets the program's own facts, as does an object
// without a fact set. RulesOf chooses in the same way.
VATOMSET& FactsOf(RuleReading& reading, unsigned oid) {
    Program& program = reading.program;
    if (oid == 0 || oid >= program.objects.size() || !program.objects[oid].facts)
        return program.facts;
    return *program.objects[oid].facts;
}

std::vector<RULE_T>& RulesOf(RuleReading& reading, unsigned oid) {
    Program& program = reading.program;
    if (oid == 0 || oid >= program.objects.size() || !program.objects[oid].rules)
        return program.rules;
    return *program.objects[oid].rules;
}

// An empty parent list and a missing one both come back as null, so callers need a single test.
const std::vector<unsigned>* ParentsOf(RuleReading& reading, unsigned oid) {
    const std::vector<OID>& objects = reading.program.objects;
    if (oid >= objects.size())
        return nullptr;
    const std::vector<unsigned>* p = objects[oid].parents;
    return (p && !p->empty()) ? p : nullptr;
}

// The strongly negated counterpart of an atom: same arguments, "-p" for p
// and p for "-p".  False when that predicate does not exist.
bool Counterpart(const ATOM& atom, ATOM& result) {
    // For example "-fly" gives "fly" and "fly" gives "-fly"; only the first character decides.
    const char* name = atom.getPredName();
    std::string other = name[0] == '-' ? std::string(name + 1) : std::string("-") + name;
    return ATOM::getAtomByPredName(other.c_str(), atom.getParams(), result);
}

// When an object with parents states fly(tweety), an ancestor's -fly(tweety) becomes defeasible,
// and the other way round. Call it while the atom is still intact, before the atom or its rule is
// moved into the program.
void MarkCounterpartDefeasible(RuleReading& reading, const ATOM& atom, unsigned oid) {
    const std::vector<unsigned>* parents = ParentsOf(reading, oid);
    if (!parents || !atom.occursComplementary())
        return;
    ATOM other;
    if (Counterpart(atom, other))
        set_defeasible(reading, other, *parents);
}

bool HasVariables() { return LocalVariables.count != 0; }

}  // namespace

}  // namespace language
}  // namespace velmor

// ---------------------------------------------------------------------------
// The error routine shared by every reader.

namespace velmor::language {

// Only prints, and returns 0 on every path. Counting is left to the caller, which is what lets
// warnings and errors share this routine.
int ReportReadError(ReadStatus* status, const char* message) {
    size_t n = std::strlen(message);
    // Some messages bring their own full stop, such as "Weight must be a non-negative integer.";
    // this keeps it from being doubled.
    const char* end = (n > 0 && message[n - 1] == '.') ? "" : ".";
    std::string line;
    if (status == nullptr || status->file == nullptr) {
        line = std::string("Internal parser invocation: ") + message + end;
    } else {
        std::ostringstream out;
        const ReaderSettings& settings = Reader().settings;
        const bool verbose = settings.verbose;
        if (verbose)
            out << settings.programName << " (";
        const char* file = status->file;
        // Line 0: the file did not open, so no line of it is to blame.
        const int lineNumber = status->line;
        if (*file)
            out << file << (lineNumber != 0 ? ": " : "");
        if (lineNumber != 0)
            out << "line " << lineNumber;
        if (verbose)
            out << ")";
        out << ": " << message << end;
        line = out.str();
    }
    line += '\n';
    // The hint follows the first error that has a file, and clearing the pointer keeps it from
    // being printed again with later ones.
    if (status != nullptr && status->firstErrorHint != nullptr && status->file != nullptr) {
        line += std::string(status->file) + ": " + status->firstErrorHint + ".\n";
        status->firstErrorHint = nullptr;
    }
    std::fputs(line.c_str(), stderr);
    return 0;
}

}  // namespace velmor::language

namespace velmor {
namespace language {

// ---------------------------------------------------------------------------
// Terms and atoms.

TERM newTERM(const char* name) {
    if (IsVariableName(name))
        return TERM::variable(LocalVariables.record(name));
    return TERM(name);
}

ATOM* newBuiltin(unsigned builtin, const std::vector<TERM>* terms) {
    return new ATOM(ATOM::fromIndex(builtin, terms));
}

ATOM* newNegativeATOM(Program& program, const char* name, const std::vector<TERM>* terms) {
    std::string negated = std::string("-") + name;
    ATOM* atom = new ATOM(negated.c_str(), terms, PREDICATE_NAMES::PRED_UNDEF);
    // Registered by predicate index, so one entry covers all atoms of the negated predicate,
    // whatever their arguments.
    program.negativeAtoms.insert(atom->getIndex());
    return atom;
}

// ---------------------------------------------------------------------------
// Filing statements.

void newRule(RuleReading& reading, RULE_T* rule) {
    // A rule filed while the reading is in its generated state keeps the place it already carries,
    // since the current line need not be where it was written.
    if (!reading.generated())
        rule->place = SourcePlace{reading.status.file, reading.status.line};
    // Must come before the safety check: in p(X) :- X == 3 the variable becomes the constant 3,
    // and the check has to see that form. A fact has no body and nothing to bind.
    if (rule->body)
        bindTermOfBuiltinEquality(rule->head.get(), rule->body.get());
    if (!isSafe(*rule)) {
        Error(reading, "Rule is not safe");
    } else if (FitsSubstitution(reading, "Rule")) {
        // "a(1)." has one head atom and no body, so it is a fact; "a(1) v b(1)." has two and is
        // filed as a rule. A body that is present but empty also counts as a rule, which is why
        // FinishRule replaces such a body by null.
        bool realRule = (rule->head && rule->head->size() >= 2) || rule->body;
        const unsigned oid = velmor::language::Reader().currentObject;
        if (realRule) {
            // The head is dereferenced untested, as statements without one go through
            // newConstraint. Promotion comes before the rule is stored, so facts already read for
            // the predicate precede it among the program's rules.
            for (const ATOM& a : *rule->head)
                velmor::language::PromoteToIDB(reading.program, a.getIndex());
            if (HasVariables())
                reading.program.rulesGround = false;
            // Has to happen before the move below, which takes the head atoms out of the rule.
            for (const ATOM& a : *rule->head)
                MarkCounterpartDefeasible(reading, a, oid);
            RulesOf(reading, oid).push_back(std::move(*rule));
        } else {
            ATOM& fact = rule->head->front();
            unsigned pred = fact.getIndex();
            // The kind reached so far decides: a predicate that is new or has only facts stays
            // with the facts, one that already heads a rule takes the other branch.
            PREDICATE_NAMES::TYPE kind = ATOM::Predicates.kinds[pred];
            if (kind == PREDICATE_NAMES::PRED_UNDEF || kind == PREDICATE_NAMES::PRED_EDB) {
                ATOM::Predicates.kinds[pred] = PREDICATE_NAMES::PRED_EDB;
                MarkCounterpartDefeasible(reading, fact, oid);
                FactsOf(reading, oid).add(std::move(fact));
            } else {
                // A fact of a rule-defined predicate is a rule without body of
                // the object it is written in, overridable like its other rules.
                ATOM::Predicates.kinds[pred] = PREDICATE_NAMES::PRED_IDB;
                MarkCounterpartDefeasible(reading, fact, oid);
                RulesOf(reading, oid).push_back(std::move(*rule));
            }
        }
    }
    delete rule;
    LocalVariables.reset();
}

void newConstraint(RuleReading& reading, CONJ_T* body) {
    bindTermOfBuiltinEquality(nullptr, body);
    if (!isSafe(*body)) {
        Error(reading, "Constraint is not safe");
    } else if (FitsSubstitution(reading, "Constraint")) {
        Program& program = reading.program;
        if (HasVariables())
            program.constraintsGround = false;
        // Computed on the finished body, after the equalities have been replaced, and before the
        // body is moved into the program.
        body->compute_separator();
        program.constraints.emplace_back(std::move(*body));
    }
    delete body;
    LocalVariables.reset();
}

void newWeakConstraint(RuleReading& reading, CONJ_T* body, const TERM* weight, const TERM* level) {
    bindTermOfBuiltinEquality(nullptr, body);
    if (weight && level) {
        // Weight and level are checked together with the body because either may be a variable,
        // and such a variable needs its value from the body.
        if (!isSafe(*body) || !safeWeights(*weight, *level, *body)) {
            Error(reading, "Weak constraint is not safe");
        } else if (FitsSubstitution(reading, "Weak constraint")) {
            if (HasVariables())
                reading.program.weakConstraintsGround = false;
            // From here on only integers have their range checked. A variable passes, as its value
            // is not known while reading.
            if (!weight->isVariable() && !weight->isInt()) {
                Error(reading, "A weight should be a number or a variable");
            } else if (!level->isVariable() && !level->isInt()) {
                Error(reading, "A level should be a number or a variable");
            } else if (weight->isInt() && weight->getInt() < 0) {
                Error(reading, "Weight must be a non-negative integer.");
            } else if (level->isInt() && level->getInt() < 1) {
                Error(reading, "Level must be a positive integer.");
            } else if (level->isInt() && unsigned(level->getInt()) > kMaxCostLevel) {
                // The comparison in unsigned is exact because levels below 1 were taken by the
                // branch before.
                Error(reading, "Level must be at most " + std::to_string(kMaxCostLevel));
            } else {
                body->compute_separator();
                reading.program.weakConstraints.emplace_back(std::move(*body), *weight, *level);
            }
        }
    }
    delete body;
    LocalVariables.reset();
}

// ---------------------------------------------------------------------------
// Objects.

std::vector<unsigned>* newOIDindex(RuleReading& reading, std::vector<unsigned>* list,
                                   const char* name) {
    // Constants are looked up under their name with "s" in front, so object bird is sought as
    // "sbird". A name missing there cannot be the id of an object, and the search is skipped.
    std::string stored = std::string("s") + name;
    std::pair<unsigned, bool> constant = TERM::Constants.lookup(stored.c_str());
    if (constant.second) {
        TERM id = TERM::make(TERM::CONSTANT, constant.first);
        const std::vector<OID>& objects = reading.program.objects;
        for (unsigned i = 0; i < objects.size(); ++i) {
            // The first object with this id wins. Only objects opened so far can be found, so a
            // parent has to be written before its children. On failure the list is returned
            // unchanged and stays usable.
            if (objects[i].id == id) {
                list->push_back(i);
                return list;
            }
        }
    }
    Error(reading, "Undefined object identifier");
    return list;
}

namespace {

// Looks first in the fact set of the atom's predicate, then at every head atom of every rule,
// whether or not the rule has a body.
bool DefinesAtom(const OID& object, const ATOM& atom) {
    if (object.facts && object.facts->getSet(atom.getIndex()).count(atom))
        return true;
    if (object.rules)
        for (const RULE_T& r : *object.rules) {
            if (!r.head)
                continue;
            for (const ATOM& h : *r.head)
                if ((h != atom) == 0)
                    return true;
        }
    return false;
}

// Marks the atom defeasible in every ancestor that states it, walking the
// ancestors depth first, parents in list order, each ancestor once (an
// ancestor reached along two paths of a diamond is not walked again).  Every
// parent is visited, also after one that already holds the atom: the atom
// may be stated by an ancestor reached only through a later parent.
struct DefeasibleWalk {
    std::vector<OID>& objects;
    const ATOM& atom;
    // One flag for each entry of objects, at the same index; it must be sized before visit is
    // called, since visit tests an index against objects only.
    std::vector<bool> seen;

    // An explicit stack, so a long chain of objects cannot exhaust the
    // call stack; parents are pushed in reverse to be popped in list order.
    void visit(const std::vector<unsigned>& parents) {
        // With parents {3, 5}, where 3 has parent 1, the stack starts as 5, 3. Popping 3 pushes 1
        // on top of 5, so the order is 3, 1, 5.
        std::vector<unsigned> pending(parents.rbegin(), parents.rend());
        while (!pending.empty()) {
            unsigned p = pending.back();
            pending.pop_back();
            // Tested when popped, not when pushed: an ancestor of two objects may be on the stack
            // twice, and the second copy is passed over here.
            if (p >= objects.size() || seen[p])
                continue;
            seen[p] = true;
            OID& parent = objects[p];
            // The cheap lookup in the set comes before the scan of facts and rules. A parent that
            // fails any of these tests still has its own parents walked below.
            if (parent.defeasible && !parent.defeasible->count(atom) && DefinesAtom(parent, atom))
                parent.defeasible->insert(atom);
            if (parent.parents)
                pending.insert(pending.end(), parent.parents->rbegin(), parent.parents->rend());
        }
    }
};

}  // namespace

void set_defeasible(RuleReading& reading, const ATOM& atom, const std::vector<unsigned>& parents) {
    std::vector<OID>& objects = reading.program.objects;
    // The walk starts at the parents, so the object that states the contrary atom is not itself
    // marked.
    DefeasibleWalk walk{objects, atom, std::vector<bool>(objects.size(), false)};
    walk.visit(parents);
}

// Turns the facts of an EDB predicate into rules without body.
void PromoteToIDB(Program& program, unsigned pred) {
    PREDICATE_NAMES::TYPE kind = ATOM::Predicates.kinds[pred];
    if (kind == PREDICATE_NAMES::PRED_IDB)
        return;
    ATOM::Predicates.kinds[pred] = PREDICATE_NAMES::PRED_IDB;
    // A predicate that was still undefined has no facts to move, and a predicate index beyond the
    // table has no fact set at all.
    if (kind != PREDICATE_NAMES::PRED_EDB || pred >= program.facts.size())
        return;
    ATOMSET& facts = program.facts[pred];
    for (const ATOM& fact : facts) {
        TDISJUNCTION<ATOM> head;
        head.push_back(fact);
        program.rules.emplace_back(&head, nullptr);
    }
    // Cleared only once every fact has been copied into a rule, so that none is held in both
    // forms.
    facts.clear();
}

void DeleteWeightLevel(WeightLevel* wl) { delete wl; }

// ---------------------------------------------------------------------------
// Grammar helpers.

ATOM* NewAtom(const char* name, const std::vector<TERM>* terms) {
    return new ATOM(name, terms, PREDICATE_NAMES::PRED_UNDEF);
}

ATOM* NewFunctionAtom(const char* name, const std::vector<TERM>* terms) {
    return new ATOM(name, terms, PREDICATE_NAMES::PRED_FUNCTION);
}

ATOM* NewBuiltin1(unsigned builtin, TERM* a) {
    std::vector<TERM> args{*a};
    delete a;
    return new ATOM(ATOM::fromIndex(builtin, std::move(args)));
}

// Owns its arguments: the terms are copied into the atom's argument list and then freed. Passing
// the same pointer twice would free it twice; NewBuiltin1 and NewBuiltin3 follow the same rule.
ATOM* NewBuiltin2(unsigned builtin, TERM* a, TERM* b) {
    std::vector<TERM> args{*a, *b};
    delete a;
    delete b;
    return new ATOM(ATOM::fromIndex(builtin, std::move(args)));
}

ATOM* NewBuiltin3(unsigned builtin, TERM* a, TERM* b, TERM* c) {
    std::vector<TERM> args{*a, *b, *c};
    delete a;
    delete b;
    delete c;
    return new ATOM(ATOM::fromIndex(builtin, std::move(args)));
}

ATOM* MaxintArithmetic(RuleReading& reading, unsigned op, TERM* left, TERM* right) {
    int bound = reading.program.maxInteger;
    if (bound == -1) {
        Error(reading, "#maxint used but no upper integer bound (option -N) given");
        // After the report a bound of 0 stands in, so an atom can still be built, left and right
        // are freed as usual, and reading goes on to find further errors.
        bound = 0;
    }
    return NewBuiltin3(op, left, right, new TERM(bound, 0));
}

TERM AnonymousVariable() { return TERM::variable(LocalVariables.fresh()); }

TERM MaxintTerm(RuleReading& reading) {
    const int bound = reading.program.maxInteger;
    if (bound == -1) {
        // Reported once here; the bound stays unset, so later numbers are
        // not reported as lying outside a bound nobody gave.
        Error(reading, "#maxint used but no upper integer bound (option -N) given");
        return TERM(0, 0);
    }
    return TERM(bound, 0);
}

TERM NumberTerm(RuleReading& reading, unsigned value) {
    int v = static_cast<int>(value);
    Program& program = reading.program;
    // The number is reported but still returned as a term, so the statement can be completed.
    // While no bound is set (-1) nothing can be out of range.
    if (program.maxInteger != -1 && v > program.maxInteger)
        Error(reading, "number outside of given integer range");
    // Remembers the largest number read, because #maxint may come later: after p(50),
    // MaxintStatement can still object to a bound of 20.
    int& seen = program.maxIntegerSeen;
    if (v > seen)
        seen = v;
    return TERM(v, 0);
}

TERM* WeightTerm(RuleReading& reading, unsigned integerPart, const char* fraction) {
    long long thousandths = 0;
    if (fraction) {
        size_t digits = std::strlen(fraction);
        if (digits > 3)
            ReportReadError(&reading.status,
                            "Number has more precision than supported. Truncated");  // a warning
        // Padding with zeros gives each digit its decimal place: ".5" becomes "500" and 500
        // thousandths, ".05" becomes "050" and 50, while ".12345" is cut to "123" after the
        // warning.
        char buf[4] = {'0', '0', '0', '\0'};
        for (size_t i = 0; i < 3 && i < digits; ++i)
            buf[i] = fraction[i];
        thousandths = (buf[0] - '0') * 100 + (buf[1] - '0') * 10 + (buf[2] - '0');
    }
    int value;
    if (!weightInThousandths(integerPart, static_cast<unsigned>(thousandths), value)) {
        // If the null is passed on as a weight, CheckedWeightLevel makes no WeightLevel from it
        // and the weak constraint is dropped.
        Error(reading, kWeightTooLarge);
        return nullptr;
    }
    return new TERM(value, 0);
}

char* CheckIdentifierLength(RuleReading& reading, char* text) {
    // 1001 characters pass unchanged; from 1002 on the text is cut in place to 1001. The caller
    // gets its own buffer back either way.
    if (std::strlen(text) >= 1002) {
        text[1001] = '\0';
        Error(reading, "identifier too long, truncated to 1001 characters");
    }
    return text;
}

void RequireMaxint(RuleReading& reading, const char* message) {
    if (reading.program.maxInteger == -1)
        Error(reading, message);
}

RULE_T* FinishRule(RuleReading& reading, TDISJUNCTION<ATOM>* head, CONJ_T* body) {
    if (body)
        standardizeBody(reading, *body, head);
    // A fact may need rewriting too, and the rewriting adds to a body, so one is supplied where
    // the statement has none.
    if (hasXTerm) {
        if (!body)
            body = new CONJ_T();
        rewriteXTerms(reading, head, body);
        // If the rewriting added nothing, the body must go back to null; otherwise newRule would
        // take a plain fact for a rule and make its predicate rule-defined.
        if (body->empty()) {
            delete body;
            body = nullptr;
        }
    }
    // the rule takes over the head and body the parser built
    return new RULE_T(std::unique_ptr<TDISJUNCTION<ATOM>>(head), std::unique_ptr<CONJ_T>(body));
}

RULE_T* RangeFact(RuleReading& reading, const char* name, TERM* from, TERM* to) {
    // the rule ranges over #int, which needs the bound as #int(X) does
    RequireMaxint(reading, "arithmetics is only supported if #maxint has been set");
    // p(2..5) becomes p(X) :- #int(X), X >= 2, X <= 5, with a new variable that cannot clash with
    // one of the statement. A range such as 5..2 gives a rule that no integer satisfies.
    TERM x = TERM::variable(LocalVariables.fresh());
    std::vector<TERM> args{x};
    // Made as an ordinary atom: filing the rule makes the predicate
    // rule-defined and moves facts it may already have.
    auto head = std::make_unique<TDISJUNCTION<ATOM>>();
    head->push_back(ATOM(name, &args, PREDICATE_NAMES::PRED_UNDEF));
    auto body = std::make_unique<CONJ_T>();
    // This literal supplies the values of X; the two comparisons only narrow them.
    body->add(TLITERAL<ATOM>(false, ATOM::fromIndex(BUILTIN_INT, std::vector<TERM>{x})));
    body->add(TLITERAL<ATOM>(
        false, ATOM::fromIndex(BUILTIN_GREATER_OR_EQUAL, std::vector<TERM>{x, *from})));
    body->add(
        TLITERAL<ATOM>(false, ATOM::fromIndex(BUILTIN_LESS_OR_EQUAL, std::vector<TERM>{x, *to})));
    delete from;
    delete to;
    return new RULE_T(std::move(head), std::move(body));
}

void NewStrictRule(RuleReading& reading, RULE_T* rule) {
    unsigned& current = Reader().currentObject;
    const unsigned saved = current;
    // newRule reads currentObject to choose where to file, so setting it to 0 for the call sends
    // the rule to the program itself. The saved value must be put back, or the rest of an open
    // object would be filed outside it.
    current = 0;
    newRule(reading, rule);
    current = saved;
    reading.program.strictRulesExist = true;
}

void FinishConstraint(RuleReading& reading, CONJ_T* body) {
    // No head is passed, so no literal is left out of an auxiliary body on its account. The
    // rewriting follows the standardising, and newConstraint comes last because it frees the body.
    standardizeBody(reading, *body);
    if (hasXTerm)
        rewriteXTerms(reading, nullptr, body);
    newConstraint(reading, body);
}

void FinishWeakConstraint(RuleReading& reading, CONJ_T* body, WeightLevel* wl) {
    standardizeBody(reading, *body);
    if (hasXTerm)
        rewriteXTerms(reading, nullptr, body);
    // Without a WeightLevel the call is still needed: newWeakConstraint then files nothing but
    // frees the body and resets the variables.
    if (wl)
        newWeakConstraint(reading, body, &wl->weight, &wl->level);
    else
        newWeakConstraint(reading, body, nullptr, nullptr);
    // Freed only now, because the call above was given pointers into it.
    delete wl;
}

void QueryStatement(RuleReading& reading, CONJ_T* body) {
    // Aggregates of a query are brought into the same shape as those of
    // every other body.
    standardizeBody(reading, *body);
    if (hasXTerm)
        rewriteQuery(reading, *body);
    // A reference to the program's own pointer, so the assignments below change the program.
    CONJ_T*& query = reading.program.query;
    if (query) {
        std::ostringstream out;
        out << "Query ";
        print_list(out, *body, ", ");
        out << " replaces ";
        // The old query is printed before it is freed. Its pointer is then cleared at once, since
        // a new query that does not fit is never stored and would leave a dangling pointer behind.
        print_list(out, *query, ", ");
        out << ".\n";
        std::fputs(out.str().c_str(), stderr);
        delete query;
        query = nullptr;
    }
    if (FitsSubstitution(reading, "Query")) {
        body->compute_separator();
        query = body;
    } else {
        delete body;
    }
    LocalVariables.reset();
}

void MaxintStatement(RuleReading& reading, TERM* value) {
    Program& program = reading.program;
    // The first definition holds, whether from here or set beforehand; a later one only draws a
    // warning, which is not counted.
    if (program.maxInteger == -1) {
        if (value->isInt()) {
            program.maxInteger = value->getInt();
            // Compares with numbers read before the bound existed. If 50 was seen and the bound is
            // 20, the error is counted and the bound stays at 20.
            if (program.maxInteger < program.maxIntegerSeen)
                Error(reading,
                      "#maxint must not be less than the maximum integer occurring in the input");
        } else {
            Error(reading, "syntax error in #maxint statement");
        }
    } else {
        ReportReadError(&reading.status,
                        "Cannot redefine #maxint. Ignoring this definition");  // a warning
    }
    delete value;
}

WeightLevel* CheckedWeightLevel(RuleReading& reading, unsigned format, TERM* weight, TERM* level) {
    unsigned& state = Reader().weakConstraintFormat;
    bool ok = true;
    // Zero means that no weak constraint has been seen, so a format must never be numbered 0. The
    // first one fixes the format, and a mismatch later does not change it.
    if (state == 0) {
        state = format;
    } else if (state != format) {
        // Named at the line of the constraint's ".": without a weight and
        // level the form is known only once the next statement's first
        // token has been read.
        int& line = reading.status.line;
        const int current = line;
        line = Reader().lastDotLine;
        Error(reading, "Weak constraint has different weight-format than others");
        line = current;
        ok = false;
    }
    WeightLevel* wl = nullptr;
    // The terms are copied, so both originals can be freed below on every path; deleting a null
    // one does nothing.
    if (ok && weight && level)
        wl = new WeightLevel{*weight, *level};
    delete weight;
    delete level;
    return wl;
}

void AddUniqueLiteral(CONJ_T& body, const TLITERAL<ATOM>& literal) { body.addUnique(literal); }

void OpenObject(RuleReading& reading, const char* name, std::vector<unsigned>* parents) {
    // The object keeps its own copy: the grammar still owns the list.
    std::vector<OID>& objects = reading.program.objects;
    // A new object has its own fact set, rule list and defeasible set, which is what makes FactsOf
    // and RulesOf choose it. Growing the vector may move the entries, so references to objects
    // taken earlier do not survive this call.
    objects.emplace_back(TERM(name), parents ? new std::vector<unsigned>(*parents) : nullptr,
                         new VATOMSET(), new std::vector<RULE_T>(), new std::set<ATOM>());
    // Held as an index, which stays valid when the vector grows. As 0 means "no object", objects
    // must already have an entry before the first one is opened.
    velmor::language::Reader().currentObject = static_cast<unsigned>(objects.size() - 1);
}

void CloseObject() { velmor::language::Reader().currentObject = 0; }

namespace {

// Strips the double quotes of a quoted text in place; false when the text
// is not quoted.
bool Unquote(char* text) {
    size_t n = std::strlen(text);
    // The length test rejects a lone quote, which would otherwise pass as both the opening and the
    // closing one.
    if (n < 2 || text[0] != '"' || text[n - 1] != '"')
        return false;
    // For "ab" in quotes n is 4: two characters move down by one and the end goes to index 2. The
    // ranges overlap, hence memmove.
    std::memmove(text, text + 1, n - 2);
    text[n - 2] = '\0';
    return true;
}

}  // namespace

void ImportDirective(RuleReading& reading, const char* source, char* user, char* password,
                     char* select, const char* predicate, const char* types, unsigned line) {
    // The first text without quotes ends the directive and nothing is recorded. Texts already
    // accepted have been stripped in place by then.
    if (!Unquote(user))
        return Error(reading, "user string must be enclosed by double quotes");
    if (!Unquote(password))
        return Error(reading, "password string must be enclosed by double quotes");
    if (!Unquote(select))
        return Error(reading, "select string must be enclosed by double quotes");
#ifdef VELMOR_HAVE_ODBC_RECORDS
    odbcAddImport(reading.program.ODBC_Imports, source, user, password, select, predicate, types,
                  reading.place(line));
#endif
}

char* ImportTypes(RuleReading& reading, const char* keyword, char* types) {
    // A wrong keyword is counted as an error, but the types are still handed back so that the
    // directive can be read to its end.
    if (std::strcmp(keyword, "type") != 0)
        Error(reading, "type definition must be start with keyword 'type'");
    return types;
}

void ExportDirective(RuleReading& reading, const char* source, char* user, char* password,
                     const char* predicate, const char* table, char* condition, unsigned line) {
    if (!Unquote(user))
        return Error(reading, "user string must be enclosed by double quotes");
    if (!Unquote(password))
        return Error(reading, "password string must be enclosed by double quotes");
    // An empty condition is accepted without quotes; any other must have them.
    if (*condition && !Unquote(condition))
        return Error(reading, "delete condition must be enclosed oby double quotes");
#ifdef VELMOR_HAVE_ODBC_RECORDS
    // The record takes the table before the predicate, the reverse of this function's parameters.
    reading.program.ODBC_Exports.push_back(
        ODBC_EXPORT{source, user, password, table, predicate, condition, reading.place(line)});
#endif
}

int ReportStatementError(RuleReading& reading, const char* message) {
    // Messages 1 to 3 are printed, the fourth is replaced by the notice, and from the fifth on
    // there is silence until RestartStatementErrors.
    const unsigned n = ++Reader().statementErrors;
    if (n <= kShownStatementErrors)
        return ReportReadError(&reading.status, message);
    if (n == kShownStatementErrors + 1)
        return ReportReadError(&reading.status, "further errors of this statement are not shown");
    return 0;
}

void RestartStatementErrors() { Reader().statementErrors = 0; }

void EndOfStatement() { ResetStatementState(); }

void AbandonStatement() {
    ResetStatementState();
    // If the dropped statement stood in an object, that object ends here; otherwise the statements
    // that follow would still be filed in it.
    velmor::language::Reader().currentObject = 0;
}

}  // namespace language
}  // namespace velmor
