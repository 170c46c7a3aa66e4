// Deterministic consequences (-det) and the search statistics.
#include <cstring>
#include <iomanip>
#include <iostream>

#include "checker/check.h"
#include "core/print.h"
#include "generator/search.h"

namespace velmor::generator {

namespace {

// Every test looks at the start of the name only, and name[1] is read only after a leading quote,
// so an empty name is read no further than its terminator and counts as not hidden.
bool hiddenName(const char* name) {
    if (name[0] == '"' && name[1] == '_')
        return true;
    return name[0] == '@' || name[0] == '^' || name[0] == '_' || name[0] == '#' ||
           std::strncmp(name, "aux#", 4) == 0;
}

// The visibility rule of printed models: auxiliary predicates are hidden;
// with -filter or -pfilter only the named predicates are shown (-filter p
// shows p and -p, -pfilter p only p).
bool visibleName(const char* name, const SearchOptions& options) {
    // This test comes before the filters, so naming a hidden predicate in a filter does not make
    // it visible.
    if (hiddenName(name))
        return false;
    if (options.filter.empty() && options.positiveFilter.empty())
        return true;
    // The filter lookup ignores a leading minus: "-p" is looked up as "p", so one entry shows both
    // signs. The two filters add up: with p in filter and q in positiveFilter, the visible names
    // are p, -p and q.
    const char* plain = name[0] == '-' ? name + 1 : name;
    if (options.filter.count(plain))
        return true;
    return name[0] != '-' && options.positiveFilter.count(name) != 0;
}

// The separator flag carries over from one call to the next, so a single Writer has to print a
// whole set, whatever its atoms come from. It holds references, so the stream and the options must
// outlive it.
struct Writer {
    std::ostream& out;
    const SearchOptions& options;
    bool separator = false;
    template <class T>
    void write(const T& atom) {
        // The comma goes before an atom rather than after it, so neither an empty set nor the last
        // atom leaves a stray one.
        if (separator)
            out << ", ";
        out << atom;
        separator = true;
    }
    void writeAll(const VATOMSET& atoms) {
        for (unsigned pred = 0; pred < atoms.size(); ++pred) {
            const ATOMSET& set = atoms[pred];
            // Visibility depends on the predicate name alone, so it is settled once here for all
            // atoms of the set.
            if (set.empty() || !visibleName(ATOM::Predicates.getName(pred), options))
                continue;
            for (const ATOM& a : set)
                write(a);
        }
    }
};

// Timer arithmetic on (seconds, microseconds), normalised after each step.
TIMER timerDiff(TIMER a, const TIMER& b) {
    a.sec -= b.sec;
    a.usec -= b.usec;
    // Borrows seconds until the microseconds are no longer negative: 5 s 200000 us minus 3 s
    // 700000 us gives 2 s -500000 us, then 1 s 500000 us.
    while (a.usec < 0) {
        a.usec += 1000000;
        --a.sec;
    }
    // With both operands normalised the difference stays below one million, so this loop runs only
    // for operands that were not.
    while (a.usec > 999999) {
        a.usec -= 1000000;
        ++a.sec;
    }
    return a;
}

}  // namespace

// Prints the true atoms that beginRun leaves in the interpretation, without starting a search. The
// printing comes before endRun, and interp stays alive until after it.
void MODEL_GENERATOR::detcons() {
    GINTERPRET interp(costLevels);
    bool ok = beginRun(interp);
    if (ok) {
        const SearchOptions& options = impl->options;
        std::cout << '{';
        Writer w{std::cout, options};
        // printFacts governs the edb atoms only; the positive atoms of facts are written whenever
        // facts exist.
        if (options.printFacts && edb)
            w.writeAll(*edb);
        if (facts)
            w.writeAll(facts->positive);
        // Ground atoms come out in index order. Unlike in writeAll, the name is checked for each
        // atom, since neighbouring indices may belong to different predicates.
        for (unsigned a = 0; a < GINTERPRET::SIZE; ++a) {
            if (!isTrueV(interp.values[a]))
                continue;
            GATOM ga = GATOM::fromIndex(a);
            if (!visibleName(ga.getTheRealOne().getPredName(), options))
                continue;
            w.write(ga);
        }
        std::cout << '}';
    } else {
        std::cout << "Inconsistency!";
    }
    std::cout << std::endl;
    // The timers stop after the output, so printing counts towards them, and they stop on the
    // inconsistent path too.
    totalTimer.stop();
    firstModelTimer.stop();
    endRun();
    // The closure ran without any search level; record that it succeeded so
    // the statistics report the real outcome.
    detconsDone = true;
}

void MODEL_GENERATOR::printStatistics(std::ostream& out) const {
    // The learning search has its own set of counters and returns early, so none of the lines
    // further down appear for it.
    if (impl->options.searchKind == kSearchLearn) {
        const LearnStatistics& s = learnStats;
        out << "Deepest choice level      : " << maxLevel << '\n';
        out << "Choices                   : " << s.choices << '\n';
        out << "Conflicts                 : " << s.conflicts << '\n';
        out << "Learned nogoods           : " << s.learned << '\n';
        out << "Deleted nogoods           : " << s.deleted << '\n';
        out << "Loop nogoods              : " << s.loopNogoods << '\n';
        out << "Cost bound nogoods        : " << s.boundNogoods << '\n';
        out << "Made false by cost bound  : " << s.boundPropagated << '\n';
        out << "Made false as unfounded   : " << s.unfoundedFalse << '\n';
        out << "Restarts                  : " << s.restarts << '\n';
        out << "Stability checks          : " << s.checks << '\n';
        out << "Answer sets printed       : " << modelsPrinted << '\n';
        return;
    }
    out << "Maximum recursion level   : ";
    // This has to be tested before detconsDone, which detcons sets whether or not beginRun
    // succeeded.
    if (wellFoundedInconsistent) {
        out << "n/a (inconsistency in well-founded computation)" << '\n';
    } else if (maxLevel == 0) {
        if (detconsDone)
            out << "n/a (no search: deterministic consequences only)" << '\n';
        else
            out << "n/a (initial partial model check failed)" << '\n';
    } else {
        // The printed level is one less than maxLevel: a maxLevel of 4 prints 3 and lists levels 1
        // to 3 below, while 1 prints 0 and lists none.
        out << maxLevel - 1 << '\n';
        if (impl->options.statsLevel >= 2) {
            unsigned long sum = 0;
            for (int k = 1; k <= maxLevel - 1; ++k) {
                // levelVisits may be shorter than the deepest level; a level without an entry
                // counts as zero visits.
                unsigned visits = size_t(k) < levelVisits.size() ? levelVisits[k] : 0;
                out << "         Reached level " << std::setw(3) << k << ": " << visits << " times"
                    << '\n';
                sum += visits;
            }
            // This figure has no counter of its own: visits of 5, 3 and 2 on levels 1 to 3 give
            // 10.
            out << "=> Consistent choices     : " << sum << '\n';
            out << "Inconsistent choices      : " << inconsistentChoices << '\n';
        }
    }
    if (impl->options.useHeuristics)
        out << "Choice Points             : " << choicePoints << '\n';
    if (impl->options.statsLevel >= 2) {
        out << "Lookaheads performed      : " << lookaheadsPerformed << '\n';
        out << " Inconsistent lookaheads  : " << inconsistentLookaheads << '\n';
        out << " Pruning lookaheads       : " << pruningLookaheads << '\n';
        out << "Choice Points (internal)  : " << internalChoicePoints << '\n';
        out << "Partial checks forwards   : " << partialChecksForwards << '\n';
        out << "         forwards (failed): " << partialChecksForwardsFailed << '\n';
        out << "Partial checks backtracking: " << partialChecksBacktracking << '\n';
        out << "      backtracking (quick): " << quickBacktrackingChecks << '\n';
        out << "Answer set candidates     : " << candidates << '\n';
        out << "Total model checks        : " << modelChecks << '\n';
        out << "Answer sets computed      : " << modelsComputed << '\n';
        out << '\n';
    }
    out << "Answer sets printed       : " << modelsPrinted << '\n';
}

namespace {

// printTimers fills this by position, so the order of the fields matters: swapping two timers here
// would still compile but print them under the wrong labels.
struct TimerReport {
    TIMER total, modelCheck, partialCheck, callback, init, depgraph, wellFounded, pt, quickCheck;
    bool modelChecks;
    int statsLevel;
    // what the run's checks added up; null: none kept
    const velmor::checker::CheckStatistics* checkStatistics;
};

void printTimerReport(std::ostream& out, const TimerReport& t) {
    // Generator time is what remains of the total: 10 s with 3 s of model checks, 1 s of partial
    // checks and 2 s of callbacks leaves 4 s. The callback time listed below is therefore not part
    // of it.
    TIMER mg = timerDiff(timerDiff(timerDiff(t.total, t.modelCheck), t.partialCheck), t.callback);
    out << "Model Generator time      : " << mg << '\n';
    if (t.statsLevel >= 2) {
        out << " DS Initialisation        : " << t.init << '\n';
        out << " Depgraph                 : " << t.depgraph << '\n';
        out << " Well-founded computation : " << t.wellFounded << '\n';
        out << " PT computation           : " << t.pt << '\n';
        out << " Frontend callbacks       : " << t.callback << '\n';
    }
    out << "Model Checker time        : " << (t.modelCheck + t.partialCheck) << '\n';
    if (t.modelChecks) {
        out << " Total Model Check time   : " << t.modelCheck << '\n';
        out << " Partial Model Check time : " << t.partialCheck << '\n';
        if (t.statsLevel >= 2) {
            out << "  Quick Partial Check time: " << t.quickCheck << '\n';
            // ModelCheckerStats is not given the stream, so the lines buffered so far are flushed
            // first to stay ahead of its output.
            out.flush();
            velmor::checker::ModelCheckerStats(t.checkStatistics != nullptr
                                                   ? *t.checkStatistics
                                                   : velmor::checker::CheckStatistics());
        }
    }
}

}  // namespace

void MODEL_GENERATOR::printTimers(std::ostream& out) const {
    printTimerReport(out, TimerReport{totalTimer, modelCheckTimer, partialCheckTimer, callbackTimer,
                                      initTimer, depgraphTimer, wellFoundedTimer, ptTimer,
                                      quickCheckTimer, (flags & FLAG_MODELCHECK) != 0,
                                      impl->options.statsLevel, impl->options.checker.statistics});
}

void MODEL_GENERATOR::printTimersWithoutSearch(std::ostream& out, int statsLevel) {
    // As a generator with the default flags (model checks on) that never ran.
    TimerReport zero{};
    // The empty braces leave the statistics pointer null, so at level 2 and above
    // ModelCheckerStats receives a default-constructed object. Setting modelChecks keeps the model
    // check lines in the report.
    zero.modelChecks = true;
    zero.statsLevel = statsLevel;
    printTimerReport(out, zero);
}

}  // namespace velmor::generator
