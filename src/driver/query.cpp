#include "driver/query.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/print.h"
#include "driver/globals_bridge.h"
#include "driver/output.h"
#include "database/odbc.h"
#include "driver/settings.h"

namespace velmor::driver {


namespace {

constexpr const char* kQueryPredicate = "#query";

bool gQueryExportDue = true;  // the #export directives still have to run

// The "#query" atoms collected by the brave and cautious callbacks (never
// destroyed: the end of the run prints them), and whether a model decided
// the ground query.
GINTERPRET* gQueryAnswers = nullptr;
bool gQueryAnswered = false;

// The query as written, kept for the verdicts of object programs: the
// inheritance rewriting gives its atoms object variables and turns negated
// atoms into projections, neither of which the user wrote.
std::string gWrittenQuery;
bool gWrittenQueryKept = false;

std::vector<TERM> VariablesUpTo(int largest) {
    std::vector<TERM> vars;
    for (int v = 0; v <= largest; ++v) vars.push_back(TERM::variable(static_cast<unsigned>(v)));
    return vars;
}

bool LiteralIsGround(const TLITERAL<ATOM>& literal) {
    const std::vector<TERM>* params = literal.atom.getParams();
    if (params == nullptr) return true;
    for (const TERM& t : *params)
        if (t.type == TERM::VARIABLE) return false;
    return true;
}

void PrintTuple(std::ostream& out, const ATOM& atom) {
    const std::vector<TERM>* params = atom.getParams();
    if (params != nullptr) print_list(out, *params, "<separator> ");
    out << '\n';
}

}  // namespace

void PrintQueryLiterals(std::ostream& out) {
    if (gWrittenQueryKept)
        out << gWrittenQuery;
    else if (PrintedProgram().query != nullptr)
        print_list(out, *PrintedProgram().query, ", ");
}

GINTERPRET& ResetQueryAnswers(TruthValue value) {
    delete gQueryAnswers;
    gQueryAnswers = new GINTERPRET(0, value);
    return *gQueryAnswers;
}

GINTERPRET* QueryAnswers() { return gQueryAnswers; }

void NoteQueryAnswered() { gQueryAnswered = true; }

int QueryAnswerPredicate() {
    const std::pair<unsigned, bool> found = ATOM::Predicates.find(kQueryPredicate);
    return found.second ? static_cast<int>(found.first) : -1;
}

const std::vector<unsigned>& QueryAnswerAtoms() {
    static std::vector<unsigned> atoms;
    static bool known = false;
    if (!known) {
        known = true;
        const int pred = QueryAnswerPredicate();
        const unsigned count = GATOM::count();
        for (unsigned i = 0; pred >= 0 && i < count; ++i)
            if (GATOM::fromIndex(i).getTheRealOne().pred == static_cast<unsigned>(pred)) atoms.push_back(i);
    }
    return atoms;
}

bool HandleQuery(Program& program) {
    const bool reasoning = IsQueryReasoning(OptionFrontend);
    const TCONJUNCTION<TLITERAL<ATOM> >* query = program.query;
    if (query == nullptr) {
        if (reasoning) {
            std::cerr << "No query supplied. Cannot continue." << std::endl;
            return false;
        }
        return true;
    }
    if (program.objectsExist()) {
        std::ostringstream written;
        print_list(written, *query, ", ");
        gWrittenQuery = written.str();
        gWrittenQueryKept = true;
    }
    int largestVariable = -1;
    for (const TLITERAL<ATOM>& literal : *query) {
        if (LiteralIsGround(literal)) continue;
        program.queryGround = false;
        for (const TERM& t : *literal.atom.getParams())
            if (t.type == TERM::VARIABLE && static_cast<int>(t.index) > largestVariable)
                largestVariable = static_cast<int>(t.index);
    }
    if (OptionFrontend == Frontend::kCautious) {
        if (program.queryGround) {
            program.constraints.emplace_back(*query);
            return true;
        }
    } else {
        if (!program.queryGround && OptionFrontend != Frontend::kBrave) {
            std::cerr << "Non-ground queries are only supported with brave and cautious reasoning." << std::endl;
            return false;
        }
        for (const TLITERAL<ATOM>& literal : *query) {
            if (!LiteralIsGround(literal)) continue;
            TCONJUNCTION<TLITERAL<ATOM> > body;
            body.add(TLITERAL<ATOM>(!literal.negative, literal.atom));
            program.constraints.emplace_back(std::move(body));
        }
        if (program.queryGround) return true;
    }
    const std::vector<TERM> vars = VariablesUpTo(largestVariable);
    TDISJUNCTION<ATOM> head;
    head.push_back(ATOM(kQueryPredicate, &vars, PREDICATE_NAMES::PRED_IDB));
    program.rules.emplace_back(&head, query);
    return true;
}

bool createConstraint(Program& program, unsigned predicate) {
    const char* negated = ATOM::Predicates.getName(predicate);
    const unsigned arity = ATOM::Predicates.arityOf(predicate);
    const char* positive = negated[0] == '-' ? negated + 1 : negated;
    const std::pair<unsigned, bool> found = ATOM::Predicates.find(positive);
    if (found.second && ATOM::Predicates.arityOf(found.first) != arity) {
        std::cerr << positive << " and " << negated << " seen with different arities ("
                  << ATOM::Predicates.arityOf(found.first) << " and " << arity << ", respectively)." << std::endl;
        return false;
    }
    if (arity > 0) program.constraintsGround = false;
    if (ATOM::Predicates.kindOf(predicate) != PREDICATE_NAMES::PRED_UNDEF && found.second &&
        ATOM::Predicates.kindOf(found.first) != PREDICATE_NAMES::PRED_UNDEF) {
        const std::vector<TERM> vars = VariablesUpTo(static_cast<int>(arity) - 1);
        TCONJUNCTION<TLITERAL<ATOM> > body;
        body.add(TLITERAL<ATOM>(ATOM::fromIndex(found.first, &vars)));
        body.add(TLITERAL<ATOM>(ATOM::fromIndex(predicate, &vars)));
        program.constraints.emplace_back(std::move(body));
    }
    return true;
}

void printQueryI(std::ostream& out, const INTERPRET* facts, const GINTERPRET* answers) {
    const int queryPred = QueryAnswerPredicate();
    if (queryPred >= 0 && facts != nullptr)
        for (const ATOM& atom : facts->positive.getSet(static_cast<unsigned>(queryPred))) PrintTuple(out, atom);
    if (DatabaseSupport)
        DatabaseAnswer().eachAtom(DatabaseAnswer().query, [&out](const ATOM& atom) { PrintTuple(out, atom); });
    if (answers != nullptr)
        for (unsigned i : QueryAnswerAtoms())
            if (i < answers->values.size() && answers->values[i] > 3) PrintTuple(out, GATOM::fromIndex(i).getTheRealOne());
    if (gQueryExportDue) {
        gQueryExportDue = false;
        // The answers of brave and cautious reasoning are no answer set:
        // outside the query's atoms they hold the union of the models
        // (brave) or every atom (cautious). The export sees the atoms that
        // were printed, over the facts decided during grounding.
        GINTERPRET printed(0, FALSE);
        if (answers != nullptr)
            for (unsigned i : QueryAnswerAtoms())
                if (i < answers->values.size() && i < printed.values.size() && answers->values[i] > 3)
                    printed.values[i] = answers->values[i];
        WriteDatabaseOutputs(facts, answers != nullptr ? &printed : nullptr, true);
        ExportResult(facts, answers != nullptr ? &printed : nullptr);
    }
}

void PrintVerdict(std::ostream& out) {
    if (!IsQueryReasoning(OptionFrontend) || gQueryAnswered) return;
    if (PrintedProgram().queryGround) {
        PrintQueryLiterals(out);
        out << (OptionFrontend == Frontend::kBrave ? " is bravely false." : " is cautiously true.") << '\n';
    } else if (gQueryAnswers != nullptr) {
        printQueryI(out, &PrintedGroundProgram().decided, gQueryAnswers);
    } else {
        out << "No stable model found." << '\n';
    }
}

}  // namespace velmor::driver
