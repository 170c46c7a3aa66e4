#include "driver/output.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/end_of_run.h"
#include "core/print.h"
#include "driver/interrupt.h"
#include "driver/print_filter.h"
#include "driver/query.h"
#include "driver/run_state.h"
#include "database/evaluation_failed.h"
#include "database/odbc.h"
#include "driver/settings.h"
#include "generator/generate.h"

namespace velmor::driver {

using database::odbcExport;
using dbeval::DBAnswerTable;

namespace {

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

bool NameIsVisible(const char* name, const std::set<std::string>& filter,
                   const std::set<std::string>& positiveFilter) {
    if ((name[0] == '"' && name[1] == '_') || name[0] == '@' || name[0] == '^' || name[0] == '_' ||
        name[0] == '#' || StartsWith(name, "aux#") || StartsWith(name, "sql2vel__intern"))
        return false;
    if (filter.empty() && positiveFilter.empty())
        return true;
    if (name[0] == '-')
        return filter.count(name + 1) != 0;
    return filter.count(name) != 0 || positiveFilter.count(name) != 0;
}

bool PredicateVisibility::shown(unsigned pred) {
    if (pred >= known.size())
        known.resize(std::max<size_t>(pred + 1, ATOM::Predicates.size()), -1);
    signed char& rule = known[pred];
    if (rule < 0)
        rule = NameIsVisible(ATOM::Predicates.getName(pred), filter, positiveFilter) ? 1 : 0;
    return rule != 0;
}

void WriteModelAtom(std::ostream& out, const ATOM& atom, bool objects) {
    if (objects && !atom.isAggregate())
        atom.printWithoutObjectID(out);
    else
        out << atom;
}

// The atoms of the database's answer in the order they are printed: the
// facts (when they are shown), then the derived atoms; printing: only the
// tables the printing may show, else also those only written.
template <typename Visit>
void ForEachDatabaseAtom(const DBAnswer& answer, bool printing, Visit visit) {
    auto tables = [&](const std::vector<DBAnswerTable>& group) {
        for (const DBAnswerTable& table : group)
            if (table.shown || !printing)
                answer.eachAtom(table, visit);
    };
    if (answer.showFacts)
        tables(answer.facts);
    tables(answer.derived);
}

void WriteDatabaseOutputs(OutputState& output, const INTERPRET* facts, const GINTERPRET* model,
                          bool queryAnswers) {
    const DBAnswer& answer = output.databaseAnswer;
    if (!output.settings.databaseSupport || answer.decided || !answer.outputs.given())
        return;
    std::vector<ATOM> found;
    if (facts != nullptr)
        for (const ATOMSET& atoms : facts->positive)
            found.insert(found.end(), atoms.begin(), atoms.end());
    if (model != nullptr) {
        const unsigned count = static_cast<unsigned>(model->values.size());
        for (unsigned i = 0; i < count; ++i)
            if (isTrueValue(model->values[i]))
                found.push_back(GATOM::fromIndex(i).getTheRealOne());
    }
    if (answer.outputs.writeCompleted(answer, found))
        return;
    if (!queryAnswers)
        std::cout << '\n';
    StopRun(1);
}

namespace {

// What the #export directives get beside the model with ground rules left
// for the model generator: facts, and the atoms the database decided that
// the model shows (copied into room). Without database support, facts
// itself.
const INTERPRET* WithDatabaseAtoms(const OutputState& output, const INTERPRET* facts,
                                   INTERPRET& room) {
    const DBAnswer& answer = output.databaseAnswer;
    if (!output.settings.databaseSupport)
        return facts;
    if (facts != nullptr)
        room = *facts;
    ForEachDatabaseAtom(answer, false, [&room](const ATOM& atom) { room.addPositive(atom); });
    return &room;
}

}  // namespace

void PrintDatabaseAtoms(ATOMSET::printFilter& filter, const DBAnswer& answer) {
    ForEachDatabaseAtom(answer, true, [&filter](const ATOM& atom) { filter(atom); });
}

void ExportResult(OutputState& output, const INTERPRET* facts, const GINTERPRET* model) {
    const std::vector<ODBC_EXPORT>& exports = output.program.ODBC_Exports;
    if (exports.empty())
        return;
    ExportSettings settings = ExportSettingsFromOptions(output.settings);
    // In database-support mode the database's answer holds the facts
    // (where they are printed): the program's are not written a second
    // time.
    if (output.settings.databaseSupport)
        settings.printFacts = false;
    database::ExportEnd end;
    if (output.settings.databaseSupport && output.databaseAnswer.decided) {
        // The database's answer holds every atom.
        const std::unique_ptr<database::HeldAtoms> held =
            dbeval::ExportedAtoms(output.databaseAnswer);
        end = odbcExport(exports, settings, output.program.facts, nullptr, nullptr, held.get());
    } else {
        INTERPRET room;
        end = odbcExport(exports, settings, output.program.facts,
                         WithDatabaseAtoms(output, facts, room), model);
    }
    if (end.signal != 0)
        StopRunBySignal(end.signal);
    // A failed export ends the run: the database does not hold the answer.
    // A model was printed up to its "}" (query answers end their lines).
    if (end.failed) {
        if (!settings.queryAnswers)
            std::cout << '\n';
        StopRun(1);
    }
}

}  // namespace velmor::driver

namespace velmor {

using namespace driver;

// Plain atoms are written into the buffer; it goes out when the next piece
// would not fit, so the stream sees few large writes.
static constexpr size_t kPrintChunk = size_t(1) << 16;

// The buffer is taken uninitialised: a model printed per answer set would
// otherwise clear 64 KiB each time.
void ATOMSET::printFilter::grow() {
    buffer.reset(new char[kPrintChunk]);
    capacity = kPrintChunk;
}

void ATOMSET::printFilter::put(const char* text, size_t n) {
    if (used + n > capacity) {
        if (capacity == 0)
            grow();
        if (used + n > capacity)
            flush();
        if (n > capacity) {
            out.write(text, static_cast<std::streamsize>(n));
            return;
        }
    }
    std::memcpy(&buffer[used], text, n);
    used += n;
}

// Makes room for `n` more bytes of text in the buffer; false when a text
// that long has to go to the stream by itself.
bool ATOMSET::printFilter::room(size_t n) {
    if (used + n <= capacity)
        return true;
    if (capacity == 0)
        grow();
    if (used + n > capacity)
        flush();
    return n <= capacity;
}

// The text of a plain atom exactly as operator<< writes it, preceded by the
// separator when one is due; `name` is its predicate's name. False (nothing
// written) for an atom that is not plain.
bool ATOMSET::printFilter::putPlainAtom(const char* name, size_t nameLength, const ATOM& atom) {
    if (atom.isAggregate())
        return false;
    const std::vector<TERM>* ps = atom.getParams();
    const size_t n = ps ? ps->size() : 0;
    // the common case, integers only: room for the longest text is made once
    bool integers = true;
    for (size_t i = 0; i < n; ++i) {
        const TERM::TYPE type = (*ps)[i].type;
        if (type != TERM::INTEGER && type != TERM::CONSTANT)
            return false;
        integers = integers && type == TERM::INTEGER;
    }
    if (integers && room(2 + nameLength + 12 * n + 1)) {
        char* at = &buffer[used];
        if (separatorDue) {
            at[0] = ',';
            at[1] = ' ';
            at += 2;
        }
        std::memcpy(at, name, nameLength);
        at += nameLength;
        for (size_t i = 0; i < n; ++i) {
            *at++ = i == 0 ? '(' : ',';
            at = std::to_chars(at, at + 11, (*ps)[i].getInt()).ptr;
        }
        if (n != 0)
            *at++ = ')';
        used = size_t(at - buffer.get());
        separatorDue = true;
        printedSomething = true;
        return true;
    }
    if (separatorDue)
        put(", ", 2);
    separatorDue = true;
    printedSomething = true;
    put(name, nameLength);
    if (n == 0)
        return true;
    char sign = '(';
    for (const TERM& t : *ps) {
        if (t.type == TERM::CONSTANT) {
            const char* text = t.getText();
            const size_t n = std::strlen(text);
            if (!room(n + 1)) {
                put(&sign, 1);
                put(text, n);
                sign = ',';
                continue;
            }
            char* at = &buffer[used];
            *at = sign;
            // the buffer holds characters, not a C string: no terminator
            std::memcpy(at + 1, text, n);  // NOLINT(bugprone-not-null-terminated-result)
            used += n + 1;
        } else {
            // a sign and at most eleven characters of a 32-bit integer
            room(12);
            char* at = &buffer[used];
            *at = sign;
            const std::to_chars_result r = std::to_chars(at + 1, at + 12, t.getInt());
            used = size_t(r.ptr - buffer.get());
        }
        sign = ',';
    }
    put(")", 1);
    return true;
}

void ATOMSET::printFilter::operator()(const ATOM& atom) {
    if (!visibility.shown(atom.pred))
        return;
    if (!objects) {
        const char* name = atom.getPredName();
        if (putPlainAtom(name, std::strlen(name), atom))
            return;
    }
    putThroughStream(atom);
}

// Atoms the buffered path does not write (objects, functional terms,
// aggregates) go through operator<<, after the buffered text.
// An atom whose object argument is dropped is written once per filter,
// whichever objects it holds in.
void ATOMSET::printFilter::putThroughStream(const ATOM& atom) {
    if (objects && !atom.isAggregate() && atom.occursComplementary()) {
        std::ostringstream text;
        atom.printWithoutObjectID(text);
        std::string written = text.str();
        if (!objectAtomsWritten.insert(written).second)
            return;
        flush();
        if (separatorDue)
            out << ", ";
        out << written;
        separatorDue = true;
        printedSomething = true;
        return;
    }
    flush();
    if (separatorDue)
        out << ", ";
    WriteModelAtom(out, atom, objects);
    separatorDue = true;
    printedSomething = true;
}

void ATOMSET::printFilter::putWritten(const std::string& text) {
    if (text.empty())
        return;
    if (separatorDue)
        put(", ", 2);
    put(text.data(), text.size());
    separatorDue = true;
    printedSomething = true;
}

void ATOMSET::printFilter::flush() {
    if (used == 0)
        return;
    out.write(buffer.get(), static_cast<std::streamsize>(used));
    used = 0;
}

void ATOMSET::printFilter::apply(const VATOMSET& atoms) {
    for (unsigned pred = 0; pred < atoms.size(); ++pred) {
        const ATOMSET& set = atoms[pred];
        if (set.empty() || !visibility.shown(pred))
            continue;
        if (objects) {
            for (const ATOM& atom : set)
                (*this)(atom);
            continue;
        }
        // one predicate: its visibility and name are looked up once
        const char* name = ATOM::Predicates.getName(pred);
        const size_t nameLength = std::strlen(name);
        for (const ATOM& atom : set)
            if (!putPlainAtom(name, nameLength, atom))
                putThroughStream(atom);
    }
    flush();
}

}  // namespace velmor

namespace velmor::driver {

namespace {

// The program's facts (unless -nofacts) and the atoms `facts` holds true,
// the same at the start of every model of a run: the first model writes
// them atom by atom, the second renders their text into the output state,
// and every later one copies that text.
void WriteFixedAtoms(OutputState& output, ATOMSET::printFilter& filter, const INTERPRET* facts) {
    const bool printFacts = output.settings.stages.search.printFacts;
    if (output.fixedModels == 0 || output.fixedOf != facts) {
        output.fixedOf = facts;
        output.fixedModels = 1;
        output.fixedText.clear();
        if (printFacts)
            filter.apply(output.program.facts);
        if (facts != nullptr)
            filter.apply(facts->positive);
        return;
    }
    if (output.fixedModels == 1) {
        std::ostringstream text;
        {
            ATOMSET::printFilter rendering(text, output.visibility, false);
            if (printFacts)
                rendering.apply(output.program.facts);
            if (facts != nullptr)
                rendering.apply(facts->positive);
        }
        output.fixedText = text.str();
        output.fixedModels = 2;
    }
    filter.putWritten(output.fixedText);
}

}  // namespace

void printModel(OutputState& output, std::ostream& out, const INTERPRET* facts,
                const GINTERPRET* model, bool isResult) {
    printModel(output, out, facts, model, facts, isResult);
}

void printModel(OutputState& output, std::ostream& out, const INTERPRET* facts,
                const GINTERPRET* model, const INTERPRET* exported, bool isResult) {
    out << '{';
    const bool objects = output.program.objectsExist();
    ATOMSET::printFilter filter(out, output.visibility, objects);
    const bool databaseSupport = output.settings.databaseSupport;
    if (!databaseSupport && !objects) {
        WriteFixedAtoms(output, filter, facts);
    } else {
        // with objects, the filter of a model writes an object atom once
        // over all its parts, so every part goes through it
        if (!databaseSupport) {
            if (output.settings.stages.search.printFacts)
                filter.apply(output.program.facts);
        } else {
            PrintDatabaseAtoms(filter, output.databaseAnswer);
        }
        if (facts != nullptr)
            filter.apply(facts->positive);
    }
    if (model != nullptr) {
        const unsigned count = static_cast<unsigned>(model->values.size());
        for (unsigned i = 0; i < count; ++i) {
            if (!isTrueValue(model->values[i]))
                continue;
            filter(GATOM::fromIndex(i).getTheRealOne());
        }
    }
    filter.flush();
    out << '}';
    if (output.modelExportDue && isResult) {
        // the search may run: a signal still ends the run before the
        // database holds an export it did not finish
        SignalModeScope atOnce(SignalMode::kEndsAtOnce);
        output.modelExportDue = false;
        WriteDatabaseOutputs(output, exported, model, false);
        ExportResult(output, exported, model);
    }
}

// The heading -wctrace gives a model found while optimising.
static const char* const kNotKnownOptimal = "Current model [maybe not optimal]: ";

// One model as the front-end without reasoning mode prints it: after a
// blank line when models precede it (unless -silent), the heading (null:
// none) and the model on one line, then under weak constraints the cost
// line. `isResult`: the model is an answer of the run (the #export
// directives write it).
static void PrintModelLines(OutputState& output, MODEL_GENERATOR* generator, const INTERPRET* facts,
                            const GINTERPRET* model, const char* heading, bool isResult) {
    if (!output.settings.silent && generator->modelsPrinted != 0)
        std::cout << '\n';
    if (heading != nullptr)
        std::cout << heading;
    printModel(output, std::cout, facts, model, isResult);
    std::cout << '\n';
    if (generator->optimumKnown)
        generator->countPrintedModel();
    if (!generator->groundWeakConstraintsExist && !generator->nonGroundWeakConstraintsExist)
        return;
    std::cout << "Cost ([Weight:Level]): ";
    if (model == nullptr || model->cost.levels == 0)
        std::cout << "<0>";
    else
        std::cout << model->cost;
    std::cout << '\n';
}

bool DatalogCallback(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                     const GINTERPRET* model) {
    const char* heading = nullptr;
    if (generator->groundWeakConstraintsExist || generator->nonGroundWeakConstraintsExist) {
        if (generator->optimumKnown && !generator->costBoundGiven)
            heading = "Best model: ";
        else if (generator->traceWeakConstraints)
            heading = kNotKnownOptimal;  // an improving model on the way is not the result
    }
    PrintModelLines(run.output, generator, facts, model, heading, heading != kNotKnownOptimal);
    return true;
}

BestSoFar BestSoFarOf(const MODEL_GENERATOR& generator) {
    if (!generator.groundWeakConstraintsExist || !generator.bestModel || generator.costBoundGiven)
        return BestSoFar::kNothing;
    // the optimum is proven: stopped before the search that lists the
    // optimal models printed one, the best model found is the first
    if (generator.optimumKnown)
        return generator.modelsPrinted == 0 ? BestSoFar::kProven : BestSoFar::kNothing;
    return generator.traceWeakConstraints ? BestSoFar::kNothing : BestSoFar::kNotProven;
}

void ReportBestSoFar(OutputState& output, MODEL_GENERATOR& generator) {
    const BestSoFar best = BestSoFarOf(generator);
    if (best != BestSoFar::kNothing)
        PrintModelLines(output, &generator, generator.facts, generator.bestModel.get(),
                        best == BestSoFar::kProven ? "Best model: " : kNotKnownOptimal,
                        best == BestSoFar::kProven);
}

static const char* const kBravelyTrue = " is bravely true, evidenced by ";
static const char* const kCautiouslyFalse = " is cautiously false, evidenced by ";

// A model that decides a ground query: prints the verdict with the model as
// evidence and stops the search.
static bool ReportGroundVerdict(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                                const GINTERPRET* model, const char* verdict, bool blankLine,
                                const INTERPRET* exported) {
    PrintQueryLiterals(run.query, run.output.program, std::cout);
    std::cout << verdict;
    printModel(run.output, std::cout, facts, model, exported);
    std::cout << '\n';
    if (blankLine)
        std::cout << '\n';
    run.query.answered = true;
    if (generator != nullptr)
        generator->countPrintedModel();
    return false;
}

bool BraveCallback(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                   const GINTERPRET* model) {
    // under weak constraints the answers are the optimal answer sets only
    if (generator != nullptr && !generator->optimumKnown)
        return true;
    if (run.query.groundOverOptima && !GroundQueryHolds(run.query, facts, model))
        return true;
    if (run.output.program.queryGround)
        return ReportGroundVerdict(run, generator, facts, model, kBravelyTrue, !run.settings.silent,
                                   facts);
    QueryState& query = run.query;
    if (generator == nullptr) {
        ResetQueryAnswers(query, FALSE);
        return true;
    }
    GINTERPRET& answers = generator->modelsComputed == 1 || query.answers == nullptr
                              ? ResetQueryAnswers(query, FALSE)
                              : *query.answers;
    const unsigned count = static_cast<unsigned>(model->values.size());
    for (unsigned i = 0; i < count; ++i)
        if (isTrueValue(model->values[i]))
            answers.values[i] = TRUE_FROM_UNDEFINED;
    return true;
}

bool CautiousCallback(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                      const GINTERPRET* model) {
    if (generator != nullptr && !generator->optimumKnown)
        return true;
    if (run.query.groundOverOptima && GroundQueryHolds(run.query, facts, model))
        return true;
    if (run.output.program.queryGround)
        return ReportGroundVerdict(run, generator, facts, model, kCautiouslyFalse, false, facts);
    QueryState& query = run.query;
    if (generator == nullptr) {
        ResetQueryAnswers(query, FALSE);
        return true;
    }
    GINTERPRET& answers = generator->modelsComputed == 1 || query.answers == nullptr
                              ? ResetQueryAnswers(query, TRUE_FROM_UNDEFINED)
                              : *query.answers;
    const unsigned count = static_cast<unsigned>(model->values.size());
    if (count == 0)
        return false;
    bool someAnswerLeft = false;
    for (unsigned i : QueryAnswerAtoms(query)) {
        if (isTrueValue(model->values[i])) {
            if (isTrueValue(answers.values[i]))
                someAnswerLeft = true;
        } else {
            answers.setValue(i, FALSE);
        }
    }
    return someAnswerLeft;
}

namespace {

// The database decided the one answer set, or that there is none: it is
// printed as ReportSingleModel and the verdict at the end of a run print
// the single model of a grounding. The #export directives get its atoms.
void PrintDatabaseAnswerRead(RunState& run) {
    if (!run.output.databaseAnswer.hasModel) {
        PrintVerdict(run, std::cout);
        return;
    }
    // The atoms come from the answer itself (PrintDatabaseAtoms), and so
    // do those the #export directives write (ExportResult).
    const Program& program = run.output.program;
    const Frontend frontend = run.settings.frontend;
    if (IsQueryReasoning(frontend) && !program.queryGround) {
        printQueryI(run, std::cout, nullptr, nullptr);
    } else if (frontend == Frontend::kBrave && program.query != nullptr) {
        ReportGroundVerdict(run, nullptr, nullptr, nullptr, kBravelyTrue, !run.settings.silent,
                            nullptr);
    } else if (frontend == Frontend::kCautious && program.query != nullptr) {
        ReportGroundVerdict(run, nullptr, nullptr, nullptr, kCautiouslyFalse, false, nullptr);
    } else {
        printModel(run.output, std::cout, nullptr, nullptr);
        std::cout << '\n';
    }
    std::cout.flush();
}

}  // namespace

void PrintDatabaseListing(const DBAnswer& answer) {
    // The decided atoms as facts, one a line (none without an answer set),
    // then the stored ground rules.
    if (answer.hasModel) {
        bool first = true;
        auto list = [&](const std::vector<DBAnswerTable>& tables) {
            for (const DBAnswerTable& t : tables)
                answer.eachAtom(t, [&first](const ATOM& a) {
                    std::cout << (first ? "" : "\n") << a << ".";
                    first = false;
                });
        };
        if (answer.showFacts)
            list(answer.facts);
        list(answer.derived);
        std::cout.flush();
    }
    std::cout << std::endl;
    for (const std::string& line : answer.groundRules)
        std::cout << line << '\n';
    std::cout.flush();
}

int PrintDatabaseAnswer(RunState& run) {
    // A read of the working database that fails ends the printing as a
    // failed evaluation ends: its message printed, its code returned.
    try {
        PrintDatabaseAnswerRead(run);
    } catch (const database::EvaluationFailed& failure) {
        return failure.code;
    }
    return 0;
}

}  // namespace velmor::driver
