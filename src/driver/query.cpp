/*
 * Turns the query into something the search can decide, then reports what came out. HandleQuery
 * either adds constraints, so that one surviving model settles a ground query, or adds a rule that
 * collects the matching tuples under the "#query" predicate. After grounding, the remaining
 * functions find the atoms of that predicate again through the index list cached in QueryState,
 * and print them or a verdict. The exportDue and answered flags in the same state keep a result
 * from being exported or reported twice.
 */
#include "driver/query.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/print.h"
#include "driver/output.h"
#include "driver/run_state.h"
#include "database/odbc.h"
#include "driver/settings.h"

namespace velmor::driver {

namespace {

// The leading '#' puts the name among the auxiliary predicates that the print filter hides, so
// these atoms do not show up in a printed model.
constexpr const char* kQueryPredicate = "#query";

// The bound is inclusive: 1 gives the variables 0 and 1, and -1 gives an empty list, which callers
// use for atoms without arguments.
std::vector<TERM> VariablesUpTo(int largest) {
    std::vector<TERM> vars;
    for (int v = 0; v <= largest; ++v)
        vars.push_back(TERM::variable(static_cast<unsigned>(v)));
    return vars;
}

bool LiteralIsGround(const TLITERAL<ATOM>& literal) {
    const std::vector<TERM>* params = literal.atom.getParams();
    if (params == nullptr)
        return true;
    for (const TERM& t : *params)
        if (t.type == TERM::VARIABLE)
            return false;
    return true;
}

void PrintTuple(std::ostream& out, const ATOM& atom) {
    const std::vector<TERM>* params = atom.getParams();
    if (params != nullptr)
        print_list(out, *params, "<separator> ");
    out << '\n';
}

}  // namespace

// The kept text wins over the program's query, because HandleQuery saves it when the program has
// objects.
void PrintQueryLiterals(const QueryState& state, const Program& program, std::ostream& out) {
    if (state.writtenQueryKept)
        out << state.writtenQuery;
    else if (program.query != nullptr)
        print_list(out, *program.query, ", ");
}

// Replaces the interpretation of an earlier call, so a reference returned before must not be used
// afterwards.
GINTERPRET& ResetQueryAnswers(QueryState& state, TruthValue value) {
    state.answers = std::make_unique<GINTERPRET>(0, value);
    return *state.answers;
}

int QueryAnswerPredicate() {
    const std::pair<unsigned, bool> found = ATOM::Predicates.find(kQueryPredicate);
    return found.second ? static_cast<int>(found.first) : -1;
}

// The scan runs once per state, and its flag also remembers an empty result. Ground atoms created
// after the first call are not in the list, so call this only when they are complete.
const std::vector<unsigned>& QueryAnswerAtoms(QueryState& state) {
    std::vector<unsigned>& atoms = state.answerAtoms;
    if (!state.answerAtomsKnown) {
        state.answerAtomsKnown = true;
        const int pred = QueryAnswerPredicate();
        const unsigned count = GATOM::count();
        for (unsigned i = 0; pred >= 0 && i < count; ++i)
            if (GATOM::fromIndex(i).getTheRealOne().pred == static_cast<unsigned>(pred))
                atoms.push_back(i);
    }
    return atoms;
}

// One "#query" atom is enough, whether already a fact or true in the model. The size test skips
// atoms whose index lies beyond the values the model holds.
bool GroundQueryHolds(QueryState& state, const INTERPRET* facts, const GINTERPRET* model) {
    const int pred = QueryAnswerPredicate();
    if (pred < 0)
        return false;
    if (facts != nullptr && !facts->positive.getSet(static_cast<unsigned>(pred)).empty())
        return true;
    if (model != nullptr)
        for (unsigned i : QueryAnswerAtoms(state))
            if (i < model->values.size() && isTrueValue(model->values[i]))
                return true;
    return false;
}

// Returns false, after a message, when the run cannot go on. A query that is ground and not judged
// over optima becomes constraints; the others become a "#query" rule.
bool HandleQuery(QueryState& state, Program& program, Frontend frontend) {
    const bool reasoning = IsQueryReasoning(frontend);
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
        state.writtenQuery = written.str();
        state.writtenQueryKept = true;
    }
    // Stays -1 for a ground query. For q(X0,X1), r(X1) it ends as 1, so the head built below is
    // "#query"(X0,X1). The loop only ever clears queryGround, so the flag must be true on entry.
    int largestVariable = -1;
    for (const TLITERAL<ATOM>& literal : *query) {
        if (LiteralIsGround(literal))
            continue;
        program.queryGround = false;
        for (const TERM& t : *literal.atom.getParams())
            if (t.type == TERM::VARIABLE && static_cast<int>(t.index) > largestVariable)
                largestVariable = static_cast<int>(t.index);
    }
    if (reasoning && program.queryGround && !program.weakConstraints.empty()) {
        // the verdict is over the optimal answer sets: constraints that
        // decide the query would leave the optima of the others
        state.groundOverOptima = true;
    } else if (frontend == Frontend::kCautious) {
        // The query a, b becomes the constraint ":- a, b.", so a model that survives is a
        // counterexample, and no model left means the query holds cautiously. A non-ground query
        // goes on to the rule below.
        if (program.queryGround) {
            program.constraints.emplace_back(*query);
            return true;
        }
    } else {
        if (!program.queryGround && frontend != Frontend::kBrave) {
            std::cerr << "Non-ground queries are only supported with brave and cautious reasoning."
                      << std::endl;
            return false;
        }
        // a non-ground query keeps every answer set: its ground literals
        // are in the "#query" rule, and an answer set without them is one
        // without an answer tuple, not the end of all answers
        if (program.queryGround) {
            // One constraint per literal, with its sign flipped: a, not b gives ":- not a." and
            // ":- b.". Putting both flipped literals into one constraint would drop only the
            // models that fail both.
            for (const TLITERAL<ATOM>& literal : *query) {
                TCONJUNCTION<TLITERAL<ATOM> > body;
                body.add(TLITERAL<ATOM>(!literal.negative, literal.atom));
                program.constraints.emplace_back(std::move(body));
            }
            return true;
        }
    }
    // With largestVariable at -1, the case of a ground query over optima, the list is empty and
    // the head has no arguments.
    const std::vector<TERM> vars = VariablesUpTo(largestVariable);
    TDISJUNCTION<ATOM> head;
    head.push_back(ATOM(kQueryPredicate, &vars, PREDICATE_NAMES::PRED_IDB));
    program.rules.emplace_back(&head, query);
    return true;
}

// Forbids a predicate and its strong negation from holding for the same arguments. Returns false
// only when the two names have different arities; adding no constraint still counts as success.
bool createConstraint(Program& program, unsigned predicate) {
    const char* negated = ATOM::Predicates.getName(predicate);
    const unsigned arity = ATOM::Predicates.arityOf(predicate);
    const char* positive = negated[0] == '-' ? negated + 1 : negated;
    const std::pair<unsigned, bool> found = ATOM::Predicates.find(positive);
    if (found.second && ATOM::Predicates.arityOf(found.first) != arity) {
        std::cerr << positive << " and " << negated << " seen with different arities ("
                  << ATOM::Predicates.arityOf(found.first) << " and " << arity << ", respectively)."
                  << std::endl;
        return false;
    }
    if (arity > 0)
        program.constraintsGround = false;
    if (ATOM::Predicates.kindOf(predicate) != PREDICATE_NAMES::PRED_UNDEF && found.second &&
        ATOM::Predicates.kindOf(found.first) != PREDICATE_NAMES::PRED_UNDEF) {
        // Both atoms share one variable list, which ties their arguments together: arity 2 gives
        // ":- p(X0,X1), -p(X0,X1).", and arity 0 gives an empty list.
        const std::vector<TERM> vars = VariablesUpTo(static_cast<int>(arity) - 1);
        TCONJUNCTION<TLITERAL<ATOM> > body;
        body.add(TLITERAL<ATOM>(ATOM::fromIndex(found.first, &vars)));
        body.add(TLITERAL<ATOM>(ATOM::fromIndex(predicate, &vars)));
        program.constraints.emplace_back(std::move(body));
    }
    return true;
}

// Tuples come from up to three sources in turn: the facts, the database answer and the true
// "#query" atoms of the interpretation. Either pointer may be null, which skips its source.
void printQueryI(RunState& run, std::ostream& out, const INTERPRET* facts,
                 const GINTERPRET* answers) {
    QueryState& query = run.query;
    const DBAnswer& databaseAnswer = run.output.databaseAnswer;
    const int queryPred = QueryAnswerPredicate();
    if (queryPred >= 0 && facts != nullptr)
        for (const ATOM& atom : facts->positive.getSet(static_cast<unsigned>(queryPred)))
            PrintTuple(out, atom);
    if (run.settings.databaseSupport)
        databaseAnswer.eachAtom(databaseAnswer.query,
                                [&out](const ATOM& atom) { PrintTuple(out, atom); });
    if (answers != nullptr)
        for (unsigned i : QueryAnswerAtoms(query))
            if (i < answers->values.size() && isTrueValue(answers->values[i]))
                PrintTuple(out, GATOM::fromIndex(i).getTheRealOne());
    // Cleared before the export, so a later call prints without exporting again.
    if (query.exportDue) {
        query.exportDue = false;
        // The answers of brave and cautious reasoning are no answer set:
        // outside the query's atoms they hold the union of the models
        // (brave) or every atom (cautious). The export sees the atoms that
        // were printed, over the facts decided during grounding.
        GINTERPRET printed(0, FALSE);
        if (answers != nullptr)
            for (unsigned i : QueryAnswerAtoms(query))
                if (i < answers->values.size() && i < printed.values.size() &&
                    isTrueValue(answers->values[i]))
                    printed.values[i] = answers->values[i];
        WriteDatabaseOutputs(run.output, facts, answers != nullptr ? &printed : nullptr, true);
        ExportResult(run.output, facts, answers != nullptr ? &printed : nullptr);
    }
}

void ReportQueryStopped(RunState& run) {
    if (run.query.answered)
        return;
    // A tuple found bravely stays an answer whatever models follow, so a partial list can be
    // shown. A cautious tuple could still be refuted by a later model, so that case gets only the
    // message.
    if (run.settings.frontend == Frontend::kBrave && !run.output.program.queryGround &&
        run.query.answers != nullptr) {
        run.query.exportDue = false;  // no answer of the run, a part of one
        printQueryI(run, std::cout, &run.output.ground.decided, run.query.answers.get());
        std::cout.flush();
        std::cerr
            << "The run was interrupted before the answer was complete: the tuples printed are "
               "answers, others may be missing."
            << std::endl;
        return;
    }
    std::cerr << "The run was interrupted before a verdict on the query." << std::endl;
}

// Meant for the end of the search. With the constraints of HandleQuery, a ground query still
// unanswered here had no surviving model: no witness for brave reasoning, no counterexample for
// cautious, hence the two fixed verdicts.
void PrintVerdict(RunState& run, std::ostream& out) {
    if (!IsQueryReasoning(run.settings.frontend) || run.query.answered)
        return;
    if (run.output.program.queryGround) {
        PrintQueryLiterals(run.query, run.output.program, out);
        out << (run.settings.frontend == Frontend::kBrave ? " is bravely false."
                                                          : " is cautiously true.")
            << '\n';
    } else if (run.query.answers != nullptr) {
        printQueryI(run, out, &run.output.ground.decided, run.query.answers.get());
    } else {
        out << "No stable model found." << '\n';
    }
}

}  // namespace velmor::driver
