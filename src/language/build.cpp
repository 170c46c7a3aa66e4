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

void Error(const char* message) {
    yyerror(message);
    velmor::language::CountReadError();
}

void Error(const std::string& message) { Error(message.c_str()); }

bool IsVariableName(const char* name) {
    return std::isupper(static_cast<unsigned char>(name[0])) != 0;
}

// A statement must fit the grounder's substitution.
bool FitsSubstitution(const char* what) {
    if (LocalVariables.count <= velmor::language::kMaxVariables)
        return true;
    Error(std::string(what) + " uses " + std::to_string(LocalVariables.count) +
          " variables, more than the " + std::to_string(velmor::language::kMaxVariables) +
          " supported in one statement");
    return false;
}

VATOMSET& FactsOf(unsigned oid) {
    Program& program = ReadingProgram();
    if (oid == 0 || oid >= program.objects.size() || !program.objects[oid].facts)
        return program.facts;
    return *program.objects[oid].facts;
}

std::vector<RULE_T>& RulesOf(unsigned oid) {
    Program& program = ReadingProgram();
    if (oid == 0 || oid >= program.objects.size() || !program.objects[oid].rules)
        return program.rules;
    return *program.objects[oid].rules;
}

const std::vector<unsigned>* ParentsOf(unsigned oid) {
    const std::vector<OID>& objects = ReadingProgram().objects;
    if (oid >= objects.size())
        return nullptr;
    const std::vector<unsigned>* p = objects[oid].parents;
    return (p && !p->empty()) ? p : nullptr;
}

// The strongly negated counterpart of an atom: same arguments, "-p" for p
// and p for "-p".  False when that predicate does not exist.
bool Counterpart(const ATOM& atom, ATOM& result) {
    const char* name = atom.getPredName();
    std::string other = name[0] == '-' ? std::string(name + 1) : std::string("-") + name;
    return ATOM::getAtomByPredName(other.c_str(), atom.getParams(), result);
}

void MarkCounterpartDefeasible(const ATOM& atom, unsigned oid) {
    const std::vector<unsigned>* parents = ParentsOf(oid);
    if (!parents || !atom.occursComplementary())
        return;
    ATOM other;
    if (Counterpart(atom, other))
        set_defeasible(other, *parents);
}

bool HasVariables() { return LocalVariables.count != 0; }

}  // namespace

}  // namespace language
}  // namespace velmor

// ---------------------------------------------------------------------------
// Error routine shared by every parser (global: the parsers call it by the
// name bison gives it).

int yyerror(const char* message) {
    return velmor::language::ReportReadError(velmor::language::gParse.status, message);
}

namespace velmor::language {

int ReportReadError(ReadStatus* status, const char* message) {
    size_t n = std::strlen(message);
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

std::string ReadPositionText() {
    return ReadingGeneratedText() ? std::string() : ReadPlaceText(gParse.status->line);
}

std::string ReadPlaceText(unsigned line) {
    if (ReadingGeneratedText())
        return {};
    const char* file = gParse.status->file;
    return (*file != '\0' ? std::string(file) + ": " : std::string()) + "line " +
           std::to_string(line);
}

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
    program.negativeAtoms.insert(atom->getIndex());
    return atom;
}

// ---------------------------------------------------------------------------
// Filing statements.

void newRule(RULE_T* rule) {
    if (!ReadingGeneratedText())
        rule->place = SourcePlace{ReadingStatus().file, ReadingStatus().line};
    if (rule->body)
        bindTermOfBuiltinEquality(rule->head.get(), rule->body.get());
    if (!isSafe(*rule)) {
        Error("Rule is not safe");
    } else if (FitsSubstitution("Rule")) {
        bool realRule = (rule->head && rule->head->size() >= 2) || rule->body;
        const unsigned oid = velmor::language::Reader().currentObject;
        if (realRule) {
            for (const ATOM& a : *rule->head)
                velmor::language::PromoteToIDB(ReadingProgram(), a.getIndex());
            if (HasVariables())
                ReadingProgram().rulesGround = false;
            for (const ATOM& a : *rule->head)
                MarkCounterpartDefeasible(a, oid);
            RulesOf(oid).push_back(std::move(*rule));
        } else {
            ATOM& fact = rule->head->front();
            unsigned pred = fact.getIndex();
            PREDICATE_NAMES::TYPE kind = ATOM::Predicates.kinds[pred];
            if (kind == PREDICATE_NAMES::PRED_UNDEF || kind == PREDICATE_NAMES::PRED_EDB) {
                ATOM::Predicates.kinds[pred] = PREDICATE_NAMES::PRED_EDB;
                MarkCounterpartDefeasible(fact, oid);
                FactsOf(oid).add(std::move(fact));
            } else {
                // A fact of a rule-defined predicate is a rule without body of
                // the object it is written in, overridable like its other rules.
                ATOM::Predicates.kinds[pred] = PREDICATE_NAMES::PRED_IDB;
                MarkCounterpartDefeasible(fact, oid);
                RulesOf(oid).push_back(std::move(*rule));
            }
        }
    }
    delete rule;
    LocalVariables.reset();
}

void newConstraint(CONJ_T* body) {
    bindTermOfBuiltinEquality(nullptr, body);
    if (!isSafe(*body)) {
        Error("Constraint is not safe");
    } else if (FitsSubstitution("Constraint")) {
        Program& program = ReadingProgram();
        if (HasVariables())
            program.constraintsGround = false;
        body->compute_separator();
        program.constraints.emplace_back(std::move(*body));
    }
    delete body;
    LocalVariables.reset();
}

void newWeakConstraint(CONJ_T* body, const TERM* weight, const TERM* level) {
    bindTermOfBuiltinEquality(nullptr, body);
    if (weight && level) {
        if (!isSafe(*body) || !safeWeights(*weight, *level, *body)) {
            Error("Weak constraint is not safe");
        } else if (FitsSubstitution("Weak constraint")) {
            if (HasVariables())
                ReadingProgram().weakConstraintsGround = false;
            if (!weight->isVariable() && !weight->isInt()) {
                Error("A weight should be a number or a variable");
            } else if (!level->isVariable() && !level->isInt()) {
                Error("A level should be a number or a variable");
            } else if (weight->isInt() && weight->getInt() < 0) {
                Error("Weight must be a non-negative integer.");
            } else if (level->isInt() && level->getInt() < 1) {
                Error("Level must be a positive integer.");
            } else if (level->isInt() && unsigned(level->getInt()) > kMaxCostLevel) {
                Error("Level must be at most " + std::to_string(kMaxCostLevel));
            } else {
                body->compute_separator();
                ReadingProgram().weakConstraints.emplace_back(std::move(*body), *weight, *level);
            }
        }
    }
    delete body;
    LocalVariables.reset();
}

// ---------------------------------------------------------------------------
// Objects.

std::vector<unsigned>* newOIDindex(std::vector<unsigned>* list, const char* name) {
    std::string stored = std::string("s") + name;
    std::pair<unsigned, bool> constant = TERM::Constants.lookup(stored.c_str());
    if (constant.second) {
        TERM id = TERM::make(TERM::CONSTANT, constant.first);
        const std::vector<OID>& objects = ReadingProgram().objects;
        for (unsigned i = 0; i < objects.size(); ++i) {
            if (objects[i].id == id) {
                list->push_back(i);
                return list;
            }
        }
    }
    Error("Undefined object identifier");
    return list;
}

namespace {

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
    std::vector<bool> seen;

    // An explicit stack, so a long chain of objects cannot exhaust the
    // call stack; parents are pushed in reverse to be popped in list order.
    void visit(const std::vector<unsigned>& parents) {
        std::vector<unsigned> pending(parents.rbegin(), parents.rend());
        while (!pending.empty()) {
            unsigned p = pending.back();
            pending.pop_back();
            if (p >= objects.size() || seen[p])
                continue;
            seen[p] = true;
            OID& parent = objects[p];
            if (parent.defeasible && !parent.defeasible->count(atom) && DefinesAtom(parent, atom))
                parent.defeasible->insert(atom);
            if (parent.parents)
                pending.insert(pending.end(), parent.parents->rbegin(), parent.parents->rend());
        }
    }
};

}  // namespace

void set_defeasible(const ATOM& atom, const std::vector<unsigned>& parents) {
    std::vector<OID>& objects = ReadingProgram().objects;
    DefeasibleWalk walk{objects, atom, std::vector<bool>(objects.size(), false)};
    walk.visit(parents);
}

// Turns the facts of an EDB predicate into rules without body.
void PromoteToIDB(Program& program, unsigned pred) {
    PREDICATE_NAMES::TYPE kind = ATOM::Predicates.kinds[pred];
    if (kind == PREDICATE_NAMES::PRED_IDB)
        return;
    ATOM::Predicates.kinds[pred] = PREDICATE_NAMES::PRED_IDB;
    if (kind != PREDICATE_NAMES::PRED_EDB || pred >= program.facts.size())
        return;
    ATOMSET& facts = program.facts[pred];
    for (const ATOM& fact : facts) {
        TDISJUNCTION<ATOM> head;
        head.push_back(fact);
        program.rules.emplace_back(&head, nullptr);
    }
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

ATOM* MaxintArithmetic(unsigned op, TERM* left, TERM* right) {
    int bound = ReadingProgram().maxInteger;
    if (bound == -1) {
        Error("#maxint used but no upper integer bound (option -N) given");
        bound = 0;
    }
    return NewBuiltin3(op, left, right, new TERM(bound, 0));
}

TERM AnonymousVariable() { return TERM::variable(LocalVariables.fresh()); }

TERM MaxintTerm() {
    const int bound = ReadingProgram().maxInteger;
    if (bound == -1) {
        // Reported once here; the bound stays unset, so later numbers are
        // not reported as lying outside a bound nobody gave.
        Error("#maxint used but no upper integer bound (option -N) given");
        return TERM(0, 0);
    }
    return TERM(bound, 0);
}

TERM NumberTerm(unsigned value) {
    int v = static_cast<int>(value);
    Program& program = ReadingProgram();
    if (program.maxInteger != -1 && v > program.maxInteger)
        Error("number outside of given integer range");
    int& seen = program.maxIntegerSeen;
    if (v > seen)
        seen = v;
    return TERM(v, 0);
}

TERM* WeightTerm(unsigned integerPart, const char* fraction) {
    long long thousandths = 0;
    if (fraction) {
        size_t digits = std::strlen(fraction);
        if (digits > 3)
            yyerror("Number has more precision than supported. Truncated");  // a warning
        char buf[4] = {'0', '0', '0', '\0'};
        for (size_t i = 0; i < 3 && i < digits; ++i)
            buf[i] = fraction[i];
        thousandths = (buf[0] - '0') * 100 + (buf[1] - '0') * 10 + (buf[2] - '0');
    }
    int value;
    if (!weightInThousandths(integerPart, static_cast<unsigned>(thousandths), value)) {
        Error(kWeightTooLarge);
        return nullptr;
    }
    return new TERM(value, 0);
}

char* CheckIdentifierLength(char* text) {
    if (std::strlen(text) >= 1002) {
        text[1001] = '\0';
        Error("identifier too long, truncated to 1001 characters");
    }
    return text;
}

void RequireMaxint(const char* message) {
    if (ReadingProgram().maxInteger == -1)
        Error(message);
}

RULE_T* FinishRule(TDISJUNCTION<ATOM>* head, CONJ_T* body) {
    if (body)
        standardizeBody(*body, head);
    if (hasXTerm) {
        if (!body)
            body = new CONJ_T();
        rewriteXTerms(head, body);
        if (body->empty()) {
            delete body;
            body = nullptr;
        }
    }
    // the rule takes over the head and body the parser built
    return new RULE_T(std::unique_ptr<TDISJUNCTION<ATOM>>(head), std::unique_ptr<CONJ_T>(body));
}

RULE_T* RangeFact(const char* name, TERM* from, TERM* to) {
    // the rule ranges over #int, which needs the bound as #int(X) does
    RequireMaxint("arithmetics is only supported if #maxint has been set");
    TERM x = TERM::variable(LocalVariables.fresh());
    std::vector<TERM> args{x};
    // Made as an ordinary atom: filing the rule makes the predicate
    // rule-defined and moves facts it may already have.
    auto head = std::make_unique<TDISJUNCTION<ATOM>>();
    head->push_back(ATOM(name, &args, PREDICATE_NAMES::PRED_UNDEF));
    auto body = std::make_unique<CONJ_T>();
    body->add(TLITERAL<ATOM>(false, ATOM::fromIndex(BUILTIN_INT, std::vector<TERM>{x})));
    body->add(TLITERAL<ATOM>(
        false, ATOM::fromIndex(BUILTIN_GREATER_OR_EQUAL, std::vector<TERM>{x, *from})));
    body->add(
        TLITERAL<ATOM>(false, ATOM::fromIndex(BUILTIN_LESS_OR_EQUAL, std::vector<TERM>{x, *to})));
    delete from;
    delete to;
    return new RULE_T(std::move(head), std::move(body));
}

void NewStrictRule(RULE_T* rule) {
    unsigned& current = Reader().currentObject;
    const unsigned saved = current;
    current = 0;
    newRule(rule);
    current = saved;
    ReadingProgram().strictRulesExist = true;
}

void FinishConstraint(CONJ_T* body) {
    standardizeBody(*body);
    if (hasXTerm)
        rewriteXTerms(nullptr, body);
    newConstraint(body);
}

void FinishWeakConstraint(CONJ_T* body, WeightLevel* wl) {
    standardizeBody(*body);
    if (hasXTerm)
        rewriteXTerms(nullptr, body);
    if (wl)
        newWeakConstraint(body, &wl->weight, &wl->level);
    else
        newWeakConstraint(body, nullptr, nullptr);
    delete wl;
}

void QueryStatement(CONJ_T* body) {
    // Aggregates of a query are brought into the same shape as those of
    // every other body.
    standardizeBody(*body);
    if (hasXTerm)
        rewriteQuery(*body);
    CONJ_T*& query = ReadingProgram().query;
    if (query) {
        std::ostringstream out;
        out << "Query ";
        print_list(out, *body, ", ");
        out << " replaces ";
        print_list(out, *query, ", ");
        out << ".\n";
        std::fputs(out.str().c_str(), stderr);
        delete query;
        query = nullptr;
    }
    if (FitsSubstitution("Query")) {
        body->compute_separator();
        query = body;
    } else {
        delete body;
    }
    LocalVariables.reset();
}

void MaxintStatement(TERM* value) {
    Program& program = ReadingProgram();
    if (program.maxInteger == -1) {
        if (value->isInt()) {
            program.maxInteger = value->getInt();
            if (program.maxInteger < program.maxIntegerSeen)
                Error("#maxint must not be less than the maximum integer occurring in the input");
        } else {
            Error("syntax error in #maxint statement");
        }
    } else {
        yyerror("Cannot redefine #maxint. Ignoring this definition");  // a warning
    }
    delete value;
}

WeightLevel* CheckedWeightLevel(unsigned format, TERM* weight, TERM* level) {
    unsigned& state = Reader().weakConstraintFormat;
    bool ok = true;
    if (state == 0) {
        state = format;
    } else if (state != format) {
        // Named at the line of the constraint's ".": without a weight and
        // level the form is known only once the next statement's first
        // token has been read.
        int& line = ReadingStatus().line;
        const int current = line;
        line = Reader().lastDotLine;
        Error("Weak constraint has different weight-format than others");
        line = current;
        ok = false;
    }
    WeightLevel* wl = nullptr;
    if (ok && weight && level)
        wl = new WeightLevel{*weight, *level};
    delete weight;
    delete level;
    return wl;
}

void AddUniqueLiteral(CONJ_T& body, const TLITERAL<ATOM>& literal) { body.addUnique(literal); }

void OpenObject(const char* name, std::vector<unsigned>* parents) {
    // The object keeps its own copy: the grammar still owns the list.
    std::vector<OID>& objects = ReadingProgram().objects;
    objects.emplace_back(TERM(name), parents ? new std::vector<unsigned>(*parents) : nullptr,
                         new VATOMSET(), new std::vector<RULE_T>(), new std::set<ATOM>());
    velmor::language::Reader().currentObject = static_cast<unsigned>(objects.size() - 1);
}

void CloseObject() { velmor::language::Reader().currentObject = 0; }

namespace {

// Strips the double quotes of a quoted text in place; false when the text
// is not quoted.
bool Unquote(char* text) {
    size_t n = std::strlen(text);
    if (n < 2 || text[0] != '"' || text[n - 1] != '"')
        return false;
    std::memmove(text, text + 1, n - 2);
    text[n - 2] = '\0';
    return true;
}

}  // namespace

void ImportDirective(const char* source, char* user, char* password, char* select,
                     const char* predicate, const char* types, unsigned line) {
    if (!Unquote(user))
        return Error("user string must be enclosed by double quotes");
    if (!Unquote(password))
        return Error("password string must be enclosed by double quotes");
    if (!Unquote(select))
        return Error("select string must be enclosed by double quotes");
#ifdef VELMOR_HAVE_ODBC_RECORDS
    odbcAddImport(ReadingProgram().ODBC_Imports, source, user, password, select, predicate, types,
                  ReadPlaceText(line));
#endif
}

char* ImportTypes(const char* keyword, char* types) {
    if (std::strcmp(keyword, "type") != 0)
        Error("type definition must be start with keyword 'type'");
    return types;
}

void ExportDirective(const char* source, char* user, char* password, const char* predicate,
                     const char* table, char* condition, unsigned line) {
    if (!Unquote(user))
        return Error("user string must be enclosed by double quotes");
    if (!Unquote(password))
        return Error("password string must be enclosed by double quotes");
    if (*condition && !Unquote(condition))
        return Error("delete condition must be enclosed oby double quotes");
#ifdef VELMOR_HAVE_ODBC_RECORDS
    ReadingProgram().ODBC_Exports.push_back(
        ODBC_EXPORT{source, user, password, table, predicate, condition, ReadPlaceText(line)});
#endif
}

int ReportStatementError(const char* message) {
    const unsigned n = ++Reader().statementErrors;
    if (n <= kShownStatementErrors)
        return yyerror(message);
    if (n == kShownStatementErrors + 1)
        return yyerror("further errors of this statement are not shown");
    return 0;
}

void RestartStatementErrors() { Reader().statementErrors = 0; }

void EndOfStatement() {
    ResetStatementState();
    ReleaseTextsAtStatementEnd();
}

void AbandonStatement() {
    ResetStatementState();
    velmor::language::Reader().currentObject = 0;
    ReleaseTextsAtStatementEnd();
}

}  // namespace language
}  // namespace velmor
