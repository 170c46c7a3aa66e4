#include "driver/pipeline.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "analysis/basic_rewriting.h"
#include "analysis/depgraph.h"
#include "analysis/inheritance.h"
#include "analysis/magic.h"
#include "analysis/projection.h"
#include "analysis/subsumption.h"
#include "core/check.h"
#include "core/end_of_run.h"
#include "core/print.h"
#include "core/small_alloc.h"
#include "database/directives.h"
#include "database/odbc.h"
#include "dbeval/solver.h"
#include "dbeval/upload/use_rows.h"
#include "driver/settings.h"
#include "driver/end_of_run.h"
#include "driver/frontends.h"
#include "core/state.h"
#include "driver/interrupt.h"
#include "driver/option_values.h"
#include "driver/output.h"
#include "driver/output_check.h"
#include "driver/query.h"
#include "driver/run_state.h"
#include "driver/stats.h"
#include "generator/generate.h"
#include "grounding/grounding.h"
#include "language/parser.h"

namespace velmor::driver {

using analysis::BasicRewriting;
using analysis::GROUND_DEPGRAPH;
using analysis::InheritanceRewriting;
using analysis::MagicRewriting;
using analysis::NONGROUND_DEPGRAPH;
using analysis::ProjectionRewriting;
using analysis::REWRITING;
using analysis::RewritingSettings;
using analysis::RewritingStatus;
using analysis::SubsumptionCheckingRewriting;
using database::AuxiliaryDirective;
using database::DBManager;
using database::odbcImport;
using database::readDirectivesFile;
using dbeval::MarkTablePredicatesDefined;
using dbeval::ReadUseTables;
using dbeval::Solver;
using dbeval::solver;
using generator::GeneratorCallbacks;
using generator::GeneratorSettings;
using generator::MODEL_GENERATOR;
using generator::SearchOptions;
using grounding::GROUNDING;
using grounding::GroundingInput;
using grounding::GroundPropositionalInput;
using language::ParseFile;
using language::SetReaderSettings;

namespace {

// Hands each model to the front-end's callback and stops the search as soon
// as standard output refuses what it writes: nobody reads the models any
// more, and the end of the run reports the loss.
bool WatchOutput(RowCallback chosen, RunState& run, MODEL_GENERATOR* generator,
                 const INTERPRET* facts, const GINTERPRET* model) {
    const bool goOn = chosen(run, generator, facts, model);
    if (!OutputLost())
        return goOn;
    if (generator != nullptr)
        generator->requestStop();
    return false;
}

// --- option conflicts ---------------------------------------------------------

void CheckOptionConflicts(const RunSettings& settings) {
    // The pass has reported the unknown comparison index already.
    if (settings.invalidHeuristic)
        StopRun(1);
    if (settings.deterministicOnly && settings.frontend != Frontend::kNone) {
        std::cerr << "Option -det is not applicable for front-ends." << std::endl;
        StopRun(1);
    }
    if (settings.stages.search.traceWeakConstraints && settings.stages.search.costBoundGiven) {
        std::cerr << "Options -costbound and -wctrace are not applicable together." << std::endl;
        StopRun(1);
    }
}

// --- reading --------------------------------------------------------------------

// Hands one open file to the reader its name asks for; the errors of a
// directives file are added to directiveErrors.
void ReadFile(RunState& run, const char* name, FILE* file, Program& program,
              AuxiliaryDirective& directives, ReadStatus& status, int& directiveErrors) {
    if (EndsWith(name, ".typ") && run.settings.databaseSupport) {
        // The directives file of the database-support mode.
        directiveErrors += readDirectivesFile(file, name, status, directives);
        return;
    }
    const FrontendRow* reader = ReaderRowOf(name);
    if (reader == nullptr) {
        // Without -DBSupport a directives file is read as rules, which it
        // rarely is: its first error says so.
        if (EndsWith(name, ".typ"))
            status.firstErrorHint =
                "read as rules; .typ files are read as directives under -DBSupport";
        ParseFile(file, program, status);
        status.firstErrorHint = nullptr;
        return;
    }
    if (reader->notSelected != nullptr && !reader->serves(run.settings.frontend)) {
        std::cerr << reader->notSelected << std::endl;
        StopRunDirect(1);
    }
    reader->read(run, name, file, program, status);
}

// Reads every input file, then standard input when asked; one status counts
// the errors of all of them but the directives files, whose errors are
// counted apart.
void ReadInputs(int argc, char** argv, const RunSettings& settings, RunState& run, Program& program,
                AuxiliaryDirective& directives) {
    ReadStatus status;
    int directiveErrors = 0;
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        if (name[0] == '-')
            continue;
        status.file = name;
        status.line = 0;
        FILE* file = std::fopen(name, "r");
        // A directory opens, but reading it fails.
        struct stat info;
        const bool directory =
            file != nullptr && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
        if (file == nullptr || directory) {
            if (directory)
                std::fclose(file);
            // Counted like a parser error: the run stops after reading.
            velmor::language::ReportReadError(
                &status, directory ? "can't open input: it is a directory" : "can't open input");
            ++status.errors;
            continue;
        }
        if (settings.verbosity != 0)
            std::cout << "Reading \"" << name << "\"" << std::endl;
        status.line = 1;
        ReadFile(run, name, file, program, directives, status, directiveErrors);
        std::fclose(file);
    }
    if (settings.readStdin) {
        status.file = "";
        status.line = 1;
        ParseFile(stdin, program, status);
    }
    if (status.errors + directiveErrors != 0) {
        std::cerr << "Aborting due to parser errors." << std::endl;
        StopRun(1);
    }
}

// --- checks on the parsed program, callbacks, strong negation, query ----------

void CheckParsedProgram(const RunSettings& settings, Program& program) {
    if (program.strictRulesExist && !program.objectsExist()) {
        std::cerr << "Error: Strict rules used without objects." << std::endl;
        StopRun(1);
    }
    if (IsProgramFrontend(settings.frontend) || program.objectsExist()) {
        program.rulesGround = false;
        program.constraintsGround = false;
        program.weakConstraintsGround = false;
    }
}

// The front-end's callbacks, bound to the run's state; the model callback
// the search calls is WatchOutput, which calls the chosen one.
void ChooseCallbacks(const FrontendRow& frontend, RunState& run, Program& program) {
    if (const RowCallback chosen = frontend.model)
        run.callbacks.model = [chosen, &run](MODEL_GENERATOR* generator, const INTERPRET* facts,
                                             const GINTERPRET* model) {
            return WatchOutput(chosen, run, generator, facts, model);
        };
    if (const RowCallback check = frontend.check)
        run.callbacks.check = [check, &run](MODEL_GENERATOR* generator, const INTERPRET* facts,
                                            const GINTERPRET* model) {
            return check(run, generator, facts, model);
        };
    if (frontend.afterParsing != nullptr)
        frontend.afterParsing(run, program);
}

void AddStrongNegationConstraints(Program& program) {
    bool ok = true;
    for (unsigned pred : program.negativeAtoms)
        ok = createConstraint(program, pred) && ok;
    if (!ok)
        StopRun(1);
}

// --- rewriting -------------------------------------------------------------------

// Whether the magic-set rewriting applies to the query; says why not.
bool MagicSetsApply(const Program& program, const RewritingSettings& settings) {
    const TCONJUNCTION<TLITERAL<ATOM>>* query = program.query;
    if (query == nullptr || !(settings.optimizedMagicSets || settings.magicSets))
        return false;
    bool idbWithArguments = false;
    for (const TLITERAL<ATOM>& literal : *query)
        if (literal.atom.getKind() == PREDICATE_NAMES::PRED_IDB && literal.atom.getArity() > 0)
            idbWithArguments = true;
    if (!idbWithArguments) {
        std::cerr << "No need to apply Magic Sets when the query is EDB or propositional."
                  << std::endl;
        return false;
    }
    if (program.constraints.size() > query->size() || !program.weakConstraints.empty()) {
        std::cerr << "Error: Magic Sets for constraints are not yet implemented." << std::endl;
        return false;
    }
    if (program.aggregatesSeen) {
        std::cerr << "Error: Magic Sets for aggregates are not yet implemented." << std::endl;
        return false;
    }
    if (analysis::HasOddCycleThroughNegation(program.rules)) {
        std::cerr << "Error: Magic Sets for odd cycles through negation are not yet implemented."
                  << std::endl;
        return false;
    }
    return true;
}

// Whether the strongly negated predicate -p and p are both defined: then
// createConstraint makes the constraint that they never share an atom.
bool BothSidesDefined(unsigned negated) {
    const char* name = ATOM::Predicates.getName(negated);
    const std::pair<unsigned, bool> positive =
        ATOM::Predicates.find(name[0] == '-' ? name + 1 : name);
    return ATOM::Predicates.kindOf(negated) != PREDICATE_NAMES::PRED_UNDEF && positive.second &&
           ATOM::Predicates.kindOf(positive.first) != PREDICATE_NAMES::PRED_UNDEF;
}

// The end of reading, once the objects are rewritten (Rewrite stops the
// reading time before this step): the facts of #import join the program (with database support
// Rewrite then marks the predicates of database tables defined). A
// predicate that only the import defines gets its constraint of strong
// negation now, as one the program defines got it after the reading.
RewritingStatus ImportFacts(Program& program, const RewritingSettings&) {
    if (program.ODBC_Imports.empty())
        return RewritingStatus::kDone;
    std::vector<unsigned> pending;
    for (unsigned negated : program.negativeAtoms)
        if (!BothSidesDefined(negated))
            pending.push_back(negated);
    if (!odbcImport(program))
        return RewritingStatus::kFailed;
    for (unsigned negated : pending)
        if (BothSidesDefined(negated))
            createConstraint(program, negated);
    return RewritingStatus::kDone;
}

bool Always(const Program&, const RewritingSettings&) { return true; }

constexpr unsigned kUntimed = ~0u;

// One step of the rewriting stage: it runs when `applies` says so, inside
// its timer; kFailed ends the run with code 1.
struct RewritingStep {
    unsigned timer;  // a TimerIndex, or kUntimed
    bool (*applies)(const Program&, const RewritingSettings&);
    REWRITING run;
};

const RewritingStep kRewritingSteps[] = {
    {kUntimed, [](const Program& p, const RewritingSettings&) { return p.objectsExist(); },
     InheritanceRewriting},
    {kUntimed, Always, ImportFacts},
    {TIMER_REWRITING_BASIC, Always, BasicRewriting},
    {TIMER_REWRITING_PROJECTION,
     [](const Program&, const RewritingSettings& s) { return s.projection; }, ProjectionRewriting},
    {TIMER_SUBSUMPTION, [](const Program&, const RewritingSettings& s) { return s.subsumption; },
     SubsumptionCheckingRewriting},
    {kUntimed, MagicSetsApply, MagicRewriting},
};

// Rewrites the parsed program; notes in it whether built-ins and
// aggregates occur. With database support the predicates that the tables
// of the directives provide count as defined from the import of the facts
// on, before the rewriting drops rules over undefined predicates.
void Rewrite(const RunSettings& runSettings, Program& program, const AuxiliaryDirective& directives,
             StageTimers& timers) {
    const RewritingSettings settings = RewritingSettingsFromOptions(runSettings);
    for (const RewritingStep& step : kRewritingSteps) {
        if (!step.applies(program, settings))
            continue;
        if (step.run == ImportFacts)
            timers[TIMER_PARSING].stop();
        if (step.timer != kUntimed)
            timers[step.timer].start();
        const RewritingStatus status = step.run(program, settings);
        if (step.timer != kUntimed)
            timers[step.timer].stop();
        if (status == RewritingStatus::kFailed)
            StopRun(1);
        if (step.run == ImportFacts && settings.databaseSupport)
            MarkTablePredicatesDefined(directives);
    }
}

// --- print requests ---------------------------------------------------------------

template <class List>
void PrintLines(const List& list) {
    print_list(std::cout, list, "\n");
    std::cout << '\n';
}

void PrintBeforeGrounding(unsigned requests, const Program& program) {
    if (requests & kPrintEDB) {
        std::cout << '{';
        for (const ATOMSET& set : program.facts)
            for (const ATOM& atom : set)
                std::cout << atom << ' ';
        std::cout << "}\n";
    }
    if (requests & kPrintIDB)
        PrintLines(program.rules);
    if (requests & kPrintConstraints)
        PrintLines(program.constraints);
    if (requests & kPrintWConstraints)
        PrintLines(program.weakConstraints);
}

void PrintAtomsFollowedByBlank(const VATOMSET& atoms) {
    for (const ATOMSET& set : atoms)
        for (const ATOM& atom : set)
            std::cout << atom << ' ';
}

void PrintAfterGrounding(unsigned requests, const GroundProgram& ground) {
    if (requests & kPrintGroundIDB)
        PrintLines(ground.rules);
    if (requests & kPrintGroundConstraints)
        PrintLines(ground.constraints);
    if (requests & kPrintGroundWConstraints)
        PrintLines(ground.weakConstraints);
    if (requests & kPrintInterpretation) {
        std::cout << "< {";
        PrintAtomsFollowedByBlank(ground.decided.positive);
        std::cout << "} , {";
        PrintAtomsFollowedByBlank(ground.decided.undefined);
        std::cout << "} >\n";
    }
}

// --- grounding ----------------------------------------------------------------------

// How grounding ended.
enum class Grounded {
    kYes,           // a residual program (possibly empty) is left
    kNoAnswerSet,   // a constraint is always violated
    kProgramError,  // grounding stopped on an error in the program
    // The database decided every atom: its answer (under -instantiate its
    // listing) is the run's output record's (DBAnswer), which the driver
    // prints. No search runs.
    kDecidedByDatabase,
    kDatabaseFailed  // the database-backed evaluation failed, its message printed
};

// What grounding returns: how it ended and the exit code that goes with it.
struct Grounding {
    Grounded how = Grounded::kYes;
    int code = 0;
};

// While the database-backed evaluation works, the working database holds
// tables of the run: every way out cleans it up. DBGround does on its own
// ends, a failure of the evaluation among them; a stop of the run from
// deeper down unwinds through the guard, which cleans up before the end of
// the run; running out of memory runs the clean-up set here at its end; a
// signal is noted (Solver::catchSignals) and acted on between statements:
// the engine cleans up and ends its evaluation with the signal still
// noted, and the guard ends the process by it here, once all is clean.
// An answer that is a view reads the working database only while the
// guard is up: it forgets the view first, however it is let go.
class WorkingDatabaseGuard {
public:
    explicit WorkingDatabaseGuard(DBAnswer& answer) : answer(answer) {
        SetEndOfRunCleanup([] { solver.cleanDB(); });
        Solver::catchSignals();
    }
    ~WorkingDatabaseGuard() {
        answer.view = dbeval::DBView();
        solver.endRun();
        SetEndOfRunCleanup(nullptr);
        if (const int signal = Solver::releaseSignals())
            EndBySignal(signal);
    }
    WorkingDatabaseGuard(const WorkingDatabaseGuard&) = delete;
    WorkingDatabaseGuard& operator=(const WorkingDatabaseGuard&) = delete;

private:
    DBAnswer& answer;
};

// The database-backed evaluation in place of the grounder: what it decided
// is left in the run's output record (the answer) and in ground (the
// residual program). The guard, which the caller holds until the answer
// is printed, goes up here.
Grounding GroundInDatabase(const RunSettings& settings, RunState& run, Program& program,
                           const AuxiliaryDirective& directives, NONGROUND_DEPGRAPH& graph,
                           GroundProgram& ground,
                           std::optional<WorkingDatabaseGuard>& workingDatabase) {
    DBAnswer& answer = run.output.databaseAnswer;
    workingDatabase.emplace(answer);
    const int status = solver.DBGround(DBEvalSettingsFromOptions(settings), directives, graph,
                                       program, settings.instantiateOnly, ground, answer);
    if (status != 0)
        return {Grounded::kDatabaseFailed, status};
    if (ground.solved())
        return {Grounded::kDecidedByDatabase, 0};
    return {};
}

// The component-wise grounder over the predicate graph of the rules (timer
// 5); in database-support mode the database-backed evaluation takes the
// graph.
Grounding GroundByComponents(const RunSettings& settings, RunState& run, Program& program,
                             const AuxiliaryDirective& directives, GroundProgram& ground,
                             std::optional<WorkingDatabaseGuard>& workingDatabase) {
    run.timers[TIMER_DEPGRAPH].start();
    NONGROUND_DEPGRAPH graph(program.rules, std::vector<TCONSTRAINT<TLITERAL<ATOM>>>(), 65537);
    run.timers[TIMER_DEPGRAPH].stop();
    if (settings.databaseSupport)
        return GroundInDatabase(settings, run, program, directives, graph, ground, workingDatabase);
    GROUNDING grounder(&graph,
                       GroundingInput{program.rules, program.constraints, program.weakConstraints,
                                      program.facts, program.maxInteger},
                       ground, GrounderSettingsFromOptions(settings));
    grounder.status = 0;
    grounder.init();
    Grounding result;
    if (!grounder.Ground())
        result = grounder.userError() ? Grounding{Grounded::kProgramError, 1}
                                      : Grounding{Grounded::kNoAnswerSet, 0};
    run.timers[TIMER_POSTPROCESSING] += grounder.simplificationTime;
    run.timers[TIMER_CONSTRAINTS] += grounder.constraintsTime;
    grounder.cleanMemory();
    return result;
}

Grounding Ground(const RunSettings& settings, RunState& run, Program& program,
                 const AuxiliaryDirective& directives, GroundProgram& ground,
                 std::optional<WorkingDatabaseGuard>& workingDatabase) {
    run.timers[TIMER_INSTANTIATION].start();
    Grounding result;
    // Under -DBSupport a ground program is evaluated in the database too:
    // its facts reach the models only through the database's result.
    if (settings.propositionalGrounder && program.rulesGround && program.constraintsGround &&
        program.weakConstraintsGround && program.queryGround && !program.builtinsSeen &&
        !settings.databaseSupport)
        result =
            GroundPropositionalInput(program.rules, program.constraints, program.weakConstraints,
                                     program.facts, ground, GrounderSettingsFromOptions(settings))
                ? Grounding{}
                : Grounding{Grounded::kNoAnswerSet, 0};
    else
        result = GroundByComponents(settings, run, program, directives, ground, workingDatabase);
    run.timers[TIMER_INSTANTIATION].stop();
    VELMOR_CHECK(result.how != Grounded::kYes || ground.holds(),
                 "the residual program is interned and its heads are the undefined atoms");
    return result;
}

// The cost bound from -costbound and the cost of the weak constraints that
// facts already violate; ends the run when that cost exceeds the bound.
void ComputeCosts(const RunSettings& settings, const GroundProgram& ground, COST& bound,
                  COST& initial) {
    const unsigned levels = ground.maxWeakConstraintLevel;
    bound = COST(levels, kCostUnbounded);
    initial = COST(levels, 0);
    const std::size_t given = std::min<std::size_t>(settings.costBoundEntries.size(), levels);
    for (std::size_t k = 0; k < given; ++k)
        bound[k] = CostBoundLevelValue(settings.costBoundEntries[k]);
    for (const TWEAKCONSTRAINT<TLITERAL<GATOM>>& weak : ground.violatedWeakConstraints) {
        const int level = weak.getLevel();
        if (level < 1 || static_cast<unsigned>(level) > levels)
            continue;
        if (!addWithinCostLimit(initial[level - 1], static_cast<unsigned>(weak.getWeight()))) {
            printCostLimitError(std::cerr, static_cast<unsigned>(level));
            StopRun(1);
        }
        if (initial > bound) {
            std::cerr << "The cost of the weak constraints violated by facts, " << initial
                      << ", exceeds the cost bound." << std::endl;
            StopRun(1);
        }
    }
}

// --- reports of the ground program ------------------------------------------------

void PrintAtomLines(const VATOMSET& atoms) {
    for (const ATOMSET& set : atoms)
        for (const ATOM& atom : set)
            std::cout << atom << ".\n";
}

// -instantiate: the facts, the decided atoms and the residual program;
// returns the exit code.
int PrintInstantiation(const RunSettings& settings, EndState& end, const Program& program,
                       const GroundProgram& ground, int code) {
    if (settings.stages.search.printFacts) {
        std::cout << "% EDB facts:\n";
        PrintAtomLines(program.facts);
    }
    if (ground.decided.positive.count() != 0) {
        std::cout << "% Facts derived to be true in every answer set:\n";
        PrintAtomLines(ground.decided.positive);
    }
    if (!ground.rules.empty() || !ground.constraints.empty() || !ground.weakConstraints.empty())
        std::cout << "% Residual ground instantiation of the program:\n";
    PrintLines(ground.rules);
    PrintLines(ground.constraints);
    PrintLines(ground.weakConstraints);
    if (settings.printSatlike) {
        const unsigned count = GATOM::count();
        for (unsigned i = 0; i < count; ++i) {
            const ATOM& atom = GATOM::fromIndex(i).getTheRealOne();
            std::cout << i << '\t' << atom << '\n';
        }
    }
    // No search ran, so there is nothing to say about a query.
    SuppressVerdict(end);
    return EndWithStatistics(end, code, nullptr);
}

template <class Graph>
void PrintGraph(std::ostream& out, const char* title, const Graph& graph) {
    out << title << ":\n\n";
    graph.debug(out);
    out << "\n\n";
}

// --depgraph: the predicate graphs of the rules and the graphs of the
// residual ground rules, each with and without negative and disjunctive
// edges forming components.
void PrintDepgraphReport(std::ostream& out, const Program& program, const GroundProgram& ground) {
    out << "The nonground DG without negation and disjunction uses Brastel's ordering.\n";
    PrintGraph(out, "DG with negations and disjunctions",
               NONGROUND_DEPGRAPH(program.rules, program.constraints, 17));
    PrintGraph(out, "DG without negations and disjunctions",
               NONGROUND_DEPGRAPH(program.rules, program.constraints, 65537));
    PrintGraph(out, "GDG with negations and disjunctions",
               GROUND_DEPGRAPH(ground.rules, ground.constraints, 16));
    PrintGraph(out, "GDG without negations and disjunctions",
               GROUND_DEPGRAPH(ground.rules, ground.constraints, 0));
}

// --- the single model decided by grounding -------------------------------------------

// Without residual rules grounding decided the model: an atom that is not
// true is false. Residual weak constraints with aggregates are left to the
// search, which also settles the aggregates' values.
bool WeakConstraintsNeedSearch(const GroundProgram& ground) {
    for (const TWEAKCONSTRAINT<TLITERAL<GATOM>>& weak : ground.weakConstraints)
        for (const TLITERAL<GATOM>& literal : weak)
            if (literal.atom.isAggregate())
                return true;
    return false;
}

// Adds the residual ground weak constraints that the decided model violates
// to the cost of those facts violate; false when none is violated at all.
bool CostOfDecidedModel(const GroundProgram& ground, COST& cost) {
    bool violated = !ground.violatedWeakConstraints.empty();
    for (const TWEAKCONSTRAINT<TLITERAL<GATOM>>& weak : ground.weakConstraints) {
        bool holds = true;
        for (const TLITERAL<GATOM>& literal : weak)
            if (ground.decided.isPositive(literal.atom.getTheRealOne()) == literal.negative)
                holds = false;
        const int level = weak.getLevel();
        if (!holds || level < 1 || static_cast<unsigned>(level) > cost.levels)
            continue;
        violated = true;
        if (!addWithinCostLimit(cost[level - 1], static_cast<unsigned>(weak.getWeight()))) {
            printCostLimitError(std::cerr, static_cast<unsigned>(level));
            StopRun(1);
        }
    }
    return violated;
}

// Returns the exit code.
int ReportSingleModel(RunState& run, const Program& program, const GroundProgram& ground,
                      const COST& initial) {
    for (const TCONSTRAINT<TLITERAL<GATOM>>& constraint : ground.constraints)
        if (constraint.positiveCount() == 0)
            return 0;
    if (run.settings.verbosity != 0)
        std::cout << '\n';
    run.timers[TIMER_TOTAL].stop();
    const FrontendRow& frontend = FrontendRowOf(run.settings.frontend);
    if (frontend.decided != nullptr) {
        frontend.decided(run, &ground.decided);
    } else if (run.settings.frontend != Frontend::kNone) {
        if (run.callbacks.model != nullptr)
            run.callbacks.model(nullptr, &ground.decided, nullptr);
    } else {
        const bool weak = !program.weakConstraints.empty();
        if (weak)
            std::cout << "Best model: ";
        printModel(run.output, std::cout, &ground.decided, nullptr);
        std::cout << '\n';
        if (weak) {
            std::cout << "Cost ([Weight:Level]): ";
            COST cost = initial;
            if (!CostOfDecidedModel(ground, cost))
                std::cout << "<0>";
            else
                std::cout << cost;
            std::cout << '\n';
        }
    }
    return EndWithStatistics(run.end, 0, nullptr);
}

// --- the search ----------------------------------------------------------------------

// The heuristic options that only make sense together: a combination
// kind for each comparison of the sequence.
void CheckHeuristicLengths(const SearchOptions& options) {
    if (options.considerComplementaryPT &&
        options.combinationSequence.size() != options.heuristicSequence.size()) {
        std::cerr << "Length of --heuristic does not match length of --combineheuristic."
                  << std::endl;
        StopRun(1);
    }
}

// Every component of the predicate graph of the rules is head-cycle free.
bool NonGroundProgramIsHCF(const Program& program) {
    NONGROUND_DEPGRAPH graph(program.rules, std::vector<TCONSTRAINT<TLITERAL<ATOM>>>(), 1);
    return graph.isHCF();
}

// The search settings, read once from the options and the run settings.
GeneratorSettings SearchSettings(const RunSettings& settings, RunState& run, const Program& program,
                                 const GroundProgram& ground, bool hcf, const COST& bound,
                                 const COST& initial) {
    GeneratorSettings search;
    search.modelsWanted = settings.modelsWanted;
    search.flags = (hcf ? MODEL_GENERATOR::FLAG_HCF : 0u) |
                   (settings.modelCheckOff ? 0u : MODEL_GENERATOR::FLAG_MODELCHECK) |
                   (settings.computeGUS ? MODEL_GENERATOR::FLAG_GUS : 0u);
    search.costBound = &bound;
    search.initialCost = &initial;
    search.hasAggregates = program.aggregatesSeen;
    search.groundWeakConstraintsExist =
        !ground.weakConstraints.empty() || !ground.violatedWeakConstraints.empty();
    search.nonGroundWeakConstraintsExist = !program.weakConstraints.empty();
    search.costLevels = ground.maxWeakConstraintLevel;
    search.aggregateFunctionCount = AGGREGATEATOM::aggregateFunctionsCount;
    search.options = SearchOptionsFromOptions(settings, &run.checkStatistics);
    // In database-support mode the facts are the database's answer, which
    // the models print (PrintDatabaseAtoms): not a second time as facts.
    if (settings.databaseSupport)
        search.options.printFacts = false;
    search.query = program.query;
    search.edb = &program.facts;
    return search;
}

// The search for answer sets (or the deterministic consequences under
// -det); returns the exit code. The caller owns the generator, so that it
// outlives the end of the run, whose final statistics read it.
int Search(const RunSettings& settings, RunState& run, GroundProgram& ground,
           GeneratorSettings search, std::unique_ptr<MODEL_GENERATOR>& generator) {
    search.stopSignal = &StopSignal();
    generator = std::make_unique<MODEL_GENERATOR>(ground, std::move(search), run.callbacks);
    // the small blocks grounding and the set-up freed are not asked for by
    // the search: their memory goes back to the system before it grows
    smallalloc::trim();
    SignalModeScope stops(SignalMode::kSearchStops);
    if (settings.deterministicOnly)
        generator->detcons();
    else
        generator->runToOptimum();
    // A signal stopped the search, or came after its last decision: what it
    // found is printed, an optimisation's best model too, and the run ends
    // by the signal.
    if (const int signal = StopSignal().load(std::memory_order_relaxed)) {
        if (const auto stopped = FrontendRowOf(settings.frontend).stopped)
            stopped(run, *generator);
        StopRunBySignal(signal);
    }
    return EndWithStatistics(run.end, 0, generator.get());
}

// The ordinary end of a run with the given exit code.
RunStopped Ordinary(int code) { return {code, RunEnd::kOrdinary}; }

// The stages in their order; returns the end of a run that ends in a
// report, a search or the answer the database decided (its exit code and
// kind), and throws RunStopped for every other end.
RunStopped RunStages(int argc, char** argv, const RunSettings& settings, RunState& run,
                     Program& program, AuxiliaryDirective& directives, GroundProgram& ground,
                     std::unique_ptr<MODEL_GENERATOR>& generator) {
    CheckOptionConflicts(settings);
    DBManager::configure(DatabaseSettingsFromOptions(settings));
    run.timers[TIMER_TOTAL].start();
    run.timers[TIMER_PARSING].start();
    registerBuiltins();  // predicate indices 0 to 9 are the built-ins
    program.addDefaultObject();
    program.maxInteger = settings.maxInteger;
    PrintGroundAtomsAsIndexes(std::cout, settings.printSatlike);
    PrintGroundAtomsAsIndexes(std::cerr, settings.printSatlike);
    SetReaderSettings(ReaderSettingsFromOptions(settings));
    ConfigureFrontends(settings, run.diagnosis, run.planning, run.checkStatistics);
    ReadInputs(argc, argv, settings, run, program, directives);
    CheckParsedProgram(settings, program);
    const FrontendRow& frontend = FrontendRowOf(settings.frontend);
    ChooseCallbacks(frontend, run, program);
    // The rows of the USE directives are facts of the program from here on.
    if (settings.databaseSupport && !ReadUseTables(program, directives))
        StopRun(1);
    AddStrongNegationConstraints(program);
    if (!HandleQuery(run.query, program, settings.frontend))
        StopRun(1);

    Rewrite(settings, program, directives, run.timers);
    PrintBeforeGrounding(settings.printRequests, program);

    // Under -DBSupport the guard of the working database, up from the
    // database-backed evaluation until its answer is printed.
    std::optional<WorkingDatabaseGuard> workingDatabase;
    Grounding grounded = Ground(settings, run, program, directives, ground, workingDatabase);
    if (workingDatabase) {
        // The database decided everything: its answer is printed as it is
        // read, as the single model of a grounding is, or under
        // -instantiate its listing. A read that fails ends the run as a
        // failed evaluation does.
        if (grounded.how == Grounded::kDecidedByDatabase && settings.instantiateOnly)
            PrintDatabaseListing(run.output.databaseAnswer);
        else if (grounded.how == Grounded::kDecidedByDatabase)
            grounded.code = PrintDatabaseAnswer(run);
        // Cleans up; a signal noted meanwhile ends the process here.
        workingDatabase.reset();
        if (grounded.how != Grounded::kYes)
            return {grounded.code, RunEnd::kDirect};
    }
    PrintAfterGrounding(settings.printRequests, ground);

    COST bound, initial;
    ComputeCosts(settings, ground, bound, initial);
    freezeGroundAtoms();
    if (settings.stages.search.statsLevel != 0)
        PrintStatisticsAfterGrounding(settings, program, ground);

    if (settings.instantiateOnly)
        return Ordinary(PrintInstantiation(settings, run.end, program, ground, grounded.code));
    if (grounded.how != Grounded::kYes)
        return Ordinary(EndWithStatistics(run.end, grounded.code, nullptr));
    if (frontend.afterGrounding != nullptr)
        frontend.afterGrounding(run, ground);
    if (settings.depgraphReport) {
        PrintDepgraphReport(std::cout, program, ground);
        return {0, RunEnd::kDirect};
    }

    const bool hcf =
        ground.rules.size() > 3 * program.rules.size() && NonGroundProgramIsHCF(program);
    if (ground.solved() && !WeakConstraintsNeedSearch(ground))
        return Ordinary(ReportSingleModel(run, program, ground, initial));

    // Grounding's copies of the atoms it left undecided are read no more: the
    // search works on the ground atoms' table.
    VATOMSET().swap(ground.decided.undefined);
    if (settings.verbosity != 0)
        std::cout << '\n';
    GeneratorSettings search = SearchSettings(settings, run, program, ground, hcf, bound, initial);
    CheckHeuristicLengths(search.options);
    run.timers[TIMER_TOTAL].stop();
    return Ordinary(Search(settings, run, ground, std::move(search), generator));
}

}  // namespace

int RunPipeline(int argc, char** argv, const RunSettings& settings) {
    // The program read, the ground program and the state of the run
    // (run_state.h). Like the interning tables they are never destroyed:
    // the process hands their memory back at exit, which after a large run
    // costs nothing, and the end of the run (statistics, verdict) still
    // reads them.
    Program& program = *new Program();
    GroundProgram& ground = *new GroundProgram();
    RunState& run = *new RunState(settings, program, ground);
    // The directives of the database-support mode, as the directives files
    // give them; the evaluation and its output directives read them.
    AuxiliaryDirective directives;
    // Declared before the stages run, so that it outlives their unwinding
    // and the final statistics can read it.
    std::unique_ptr<MODEL_GENERATOR> generator;
    RunStopped end{0, RunEnd::kOrdinary};
    try {
        end = RunStages(argc, argv, settings, run, program, directives, ground, generator);
    } catch (const RunStopped& stop) {
        end = stop;
    }
    return FinishRun(run, end.code, end.kind);
}

}  // namespace velmor::driver
