// Lifecycle of the model generator and the backtracking search.
#include "generator/generate.h"

#include <iostream>

#include "core/check.h"
#include "core/internal_error.h"

#include "generator/candidate_table.h"
#include "generator/ground_graph.h"
#include "generator/search.h"

namespace velmor::generator {

// ---------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------

MODEL_GENERATOR::Impl::Impl(MODEL_GENERATOR& owner, GRULES& r, GCONSTRAINTS& c, GWEAKCONSTRAINTS& w,
                            bool aggs, unsigned aggCount, SearchOptions opts)
    : g(owner),
      rules(r),
      constraints(c),
      weakConstraints(w),
      hasAggregates(aggs),
      aggregateFunctionCount(aggCount),
      options(std::move(opts)),
      comparator(options.heuristicSequence, options.combinationSequence),
      counters(owner.costLevels),
      lookaheadCounters(owner.costLevels),
      complementCounters(owner.costLevels) {}

// The initialiser list reads `settings.options` while it is still whole; the body later moves it
// into Impl. With `costLevels` 0 there is no cost to minimise, so `optimumKnown` starts true and
// each stable model found counts at once.
MODEL_GENERATOR::MODEL_GENERATOR(GroundProgram& program, GeneratorSettings settings,
                                 GeneratorCallbacks callbacks)
    : modelsWanted(settings.modelsWanted),
      flags(settings.flags),
      optimumKnown(settings.costLevels == 0),
      groundWeakConstraintsExist(settings.groundWeakConstraintsExist),
      nonGroundWeakConstraintsExist(settings.nonGroundWeakConstraintsExist),
      traceWeakConstraints(settings.options.traceWeakConstraints),
      costBoundGiven(settings.options.costBoundGiven),
      stopSignal(settings.stopSignal),
      query(settings.query),
      edb(settings.edb),
      facts(&program.decided),
      modelCallback(std::move(callbacks.model)),
      checkCallback(std::move(callbacks.check)),
      costLevels(settings.costLevels),
      initialCost(settings.initialCost ? *settings.initialCost : COST(0, 0)) {
    const bool hasAggregates = settings.hasAggregates;
    // From here on options are read through `impl->options`, because `settings.options` has been
    // moved from.
    impl = std::make_unique<Impl>(*this, program.rules, program.constraints,
                                  program.weakConstraints, hasAggregates,
                                  settings.aggregateFunctionCount, std::move(settings.options));
    costBound = std::make_unique<COST>(settings.costBound ? *settings.costBound : COST(0, 0));
    lowerBound = std::make_unique<COST>(initialCost);

    // FLAG_MODELCHECK alone does not build the graph here; `checkModel` builds it when it needs
    // one and finds none.
    if ((flags & FLAG_GUS) || impl->options.partialChecksForwards || hasAggregates)
        impl->buildGroundGraph();
    if ((flags & FLAG_GUS) && impl->groundGraph && graphIsCyclic(impl->groundGraph.get())) {
        impl->queueAllGusComponents();
    }
    // Without checked components and aggregates the graph serves the
    // stability check alone, which needs it for the per-component mode and
    // for programs not known to be head-cycle free.
    const bool checkReadsGraph =
        (flags & FLAG_MODELCHECK) &&
        (!(flags & FLAG_HCF) || impl->options.checker.modelCheckMode == 1 ||
         impl->options.partialChecksForwards);
    if (!impl->gusComponentsExist && !checkReadsGraph && !hasAggregates && impl->groundGraph) {
        // If a later check needs the graph after all, `checkModel` builds it again. Swapping with
        // an empty vector gives back the memory of `componentOf`, which `clear()` would keep.
        impl->groundGraph.reset();
        std::vector<unsigned>().swap(impl->componentOf);
    }
}

// Defined here, where Impl is a complete type, because the `unique_ptr` holding it needs that to
// destroy it.
MODEL_GENERATOR::~MODEL_GENERATOR() = default;

// The post-increment makes the call for the first model the one that stops `firstModelTimer`. A
// `modelsWanted` of 0 sets no limit; with 2, the second call requests the stop.
void MODEL_GENERATOR::countPrintedModel() {
    if (modelsPrinted++ == 0)
        firstModelTimer.stop();
    if (modelsWanted != 0 && unsigned(modelsPrinted) == modelsWanted)
        requestStop();
}

void MODEL_GENERATOR::Impl::buildGroundGraph() {
    g.depgraphTimer.start();
    groundGraph = makeGroundGraph(rules);
    g.depgraphTimer.stop();
    componentOf.assign(GATOMSET::SIZE, UINT_MAX);
    for (unsigned a = 0; a < GATOMSET::SIZE; ++a)
        componentOf[a] = graphComponentOf(groundGraph.get(), a);
}

// ---------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------

bool MODEL_GENERATOR::beginRun(GINTERPRET& interp) {
    // A false result means the well-founded computation already met a contradiction. The caller
    // then skips the search but must still call `endRun`, which releases what `init` set up.
    Impl& m = *impl;
    totalTimer.start();
    firstModelTimer.start();
    // Impl keeps a plain pointer to the caller's interpretation, which must therefore outlive the
    // run; `endRun` clears the pointer.
    m.I = &interp;
    // Every run, not only the first, starts by examining all cyclic
    // head-cycle-free components: a later run (the pass that prints all
    // optimal models) must not leave an unfounded loop undecided merely
    // because none of its atoms lost a support.
    m.queueGusComponentsAgain();

    initTimer.start();
    m.init(interp);
    initTimer.stop();

    wellFoundedTimer.start();
    bool ok = m.ComputeWellFounded(interp);
    wellFoundedTimer.stop();
    wellFoundedInconsistent = !ok;
    return ok;
}

// The order matters: the undo stacks are popped first, while the structures of the run still
// exist, and only then does `done()` free those structures.
void MODEL_GENERATOR::endRun() {
    Impl& m = *impl;
    m.counterUndoStack.popAll();
    m.flagUndoStack.popAll();
    m.supportUndoStack.popAll();
    m.aggregateUndoStack.popAll();
    VELMOR_CHECK(
        m.counterUndoStack.size() == 0 && m.flagUndoStack.size() == 0 &&
            m.supportUndoStack.size() == 0 && m.aggregateUndoStack.size() == 0,
        "every change of search state is saved at an open level, so the end of a run undoes all");
    m.done();
    m.I = nullptr;
}

void MODEL_GENERATOR::run() {
    // Learning mode branches off before any state of this search is touched, so nothing below
    // applies to it.
    if (impl->options.searchKind == kSearchLearn) {
        runLearning();
        return;
    }
    Impl& m = *impl;
    m.lastCheckLevel = 0;
    m.lastCandidateLevel = 0;
    searchState = SearchState::kGoOn;

    // The interpretation lives only as long as this run. A model that must outlast it is the copy
    // `foundStableModel` puts in `bestModel`.
    GINTERPRET interp(costLevels);
    if (lowerBound->levels == costLevels)
        interp.cost = *lowerBound;
    bool ok = beginRun(interp);

    // Whatever cost `beginRun` leaves in the interpretation becomes the lower bound, so a model
    // found later with exactly this cost is known to be optimal.
    if (lowerBound->levels == interp.cost.levels)
        *lowerBound = interp.cost;

    if (ok) {
        // The root choice point is level 1, which gives it index 0 in `rememberedCosts` and
        // `levelVisits`, both indexed by level - 1.
        level = 1;
        interp.logging = true;
        m.findModelsContaining();
        interp.logging = false;
    }
    // `countPrintedModel` stops this timer at the first model; when no model was printed it still
    // runs and is stopped here.
    if (modelsPrinted == 0)
        firstModelTimer.stop();
    totalTimer.stop();

    endRun();
}

// If the first run ends uninterrupted with a model but no proof of optimality, the search space is
// exhausted, so the last best model is optimal. One wanted model is then reported from the saved
// copy; otherwise a second run, now with `optimumKnown` set, enumerates the optimal models.
void MODEL_GENERATOR::runToOptimum() {
    run();
    if (interrupted || optimumKnown || !bestModel)
        return;
    optimumKnown = true;
    if (modelsWanted == 1) {
        if (modelCallback)
            reportModel(bestModel.get());
    } else {
        *lowerBound = initialCost;
        // `run()` starts from `lowerBound` and writes the cost after propagation back to it, so
        // without the reset above this run would start from the value the first one left.
        run();
    }
}

void MODEL_GENERATOR::reportModel(const GINTERPRET* model) {
    // Decided before the callback, since `modelsPrinted` may have changed by the time it returns.
    // The timers are started again because `run()` has already stopped them.
    const bool firstTimerRuns = modelsPrinted == 0;
    totalTimer.start();
    if (firstTimerRuns)
        firstModelTimer.start();
    callbackTimer.start();
    modelCallback(this, facts, model);
    callbackTimer.stop();
    if (firstTimerRuns)
        firstModelTimer.stop();
    totalTimer.stop();
}

bool MODEL_GENERATOR::Impl::init(GINTERPRET& interp) {
    // Candidates hold atom numbers of a limited range, so a count equal to `kCandidateAtoms` is
    // refused as well.
    if (GINTERPRET::SIZE >= kCandidateAtoms)
        InternalError("more ground atoms than the search can number");
    g.level = 0;
    chosenTrueSet = std::make_unique<GATOMSET>();
    chosenTrueStack.clear();
    bool ok = initialiseLinearDataStructures(interp);
    // Each run gets a fresh table, so no remembered step or lookahead carries over from an earlier
    // run.
    candidateTable = std::make_unique<CandidateTable>(*this);
    return ok;
}

void MODEL_GENERATOR::Impl::done() {
    candidateTable.reset();
    fillCache.reset();
    rememberedCosts.clear();
    // The swap frees the buffer, which can have grown large in a deep search; `clear()` would keep
    // its capacity.
    std::vector<LevelCandidate>().swap(levelCandidates);
    freeLinearDataStructures();
    chosenTrueSet.reset();
    chosenTrueStack.clear();
    positiveLookaheadDone.clear();
    negativeLookaheadDone.clear();
    binaryNegativeOccurrences.clear();
    binaryPositiveOccurrences.clear();
    counterUndoStack.clear();
    flagUndoStack.clear();
    supportUndoStack.clear();
    aggregateUndoStack.clear();
    propagationQueue.clear();
    lookaheadQueue.clear();
    gusQueue.clear();
    if (gusComponentsExist)
        gusComponentQueue.clear();
}

// Undoes everything above the current level: atom trail and cost trail down
// to their newest marker, the undo stacks down to the current level and the
// chosen-true stack to the given length.  The caller has already decreased
// `level`.
void MODEL_GENERATOR::Impl::undoLevel(int toLevel, size_t chosenLength) {
    GINTERPRET& in = *I;
    bool atomMarker = false, costMarker = false;
    // Entries hold the old value and are popped newest first, so an atom changed twice ends with
    // its oldest value. Take atom 5 going from undefined to must-be-true to true: the first pop
    // makes it must-be-true and raises `mbtCount` to 1, the second makes it undefined and lowers
    // it to 0. A negative atom number is the level's marker.
    while (!in.atomTrail.empty()) {
        std::pair<int, TruthValue> e = in.atomTrail.back();
        in.atomTrail.pop_back();
        if (e.first < 0) {
            atomMarker = true;
            break;
        }
        // This test reads the value being left, so it must come before the assignment below
        // overwrites it.
        if (in.values[e.first] == MUST_BE_TRUE)
            --in.mbtCount;
        if (e.second == MUST_BE_TRUE)
            ++in.mbtCount;
        in.values[e.first] = e.second;
    }
    while (!in.costTrail.empty()) {
        std::pair<int, CostWeight> e = in.costTrail.back();
        in.costTrail.pop_back();
        if (e.first < 0) {
            costMarker = true;
            break;
        }
        // Cost levels on the trail count from 1, so level 1 is `weights[0]`; entries outside 1 to
        // `levels` are dropped.
        if (e.first >= 1 && unsigned(e.first) <= in.cost.levels)
            in.cost.weights[e.first - 1] = e.second;
    }
    // the unfounded-set check reads the trail's entries from gusTrailSeen on
    if (gusTrailSeen > in.atomTrail.size())
        gusTrailSeen = in.atomTrail.size();
    VELMOR_CHECK(atomMarker == costMarker, "a level's marker goes on both trails at once");
    VELMOR_CHECK(in.mbtCount >= 0, "mbtCount counts the MUST_BE_TRUE atoms");
    counterUndoStack.popTo(toLevel);
    flagUndoStack.popTo(toLevel);
    supportUndoStack.popTo(toLevel);
    aggregateUndoStack.popTo(toLevel);
    shrinkChosenTrue(chosenLength);
}

void MODEL_GENERATOR::Impl::addChosenTrue(unsigned a) {
    // An atom goes on the stack once, at the level that first chose it. A second entry from a
    // deeper level would make `shrinkChosenTrue` remove it from the set while the earlier choice
    // still stands.
    if (!chosenTrueSet->contains(a)) {
        chosenTrueSet->add(a);
        chosenTrueStack.push_back(a);
    }
}

void MODEL_GENERATOR::Impl::shrinkChosenTrue(size_t length) {
    while (chosenTrueStack.size() > length) {
        chosenTrueSet->remove(chosenTrueStack.back());
        chosenTrueStack.pop_back();
    }
}

// ---------------------------------------------------------------------------
// The search
// ---------------------------------------------------------------------------

// The search is a depth-first walk with one frame per open choice point,
// kept on an explicit stack rather than the call stack, so that its depth
// is bounded by memory alone. Opening a level (openSearchLevel) does the
// level's checks and finds its possibly-true literals; each iteration of a
// level assumes one literal (assumeChoice) and, when propagation succeeds,
// opens the next level; when that level is closed the choice is undone
// (undoChoice; assumeChoice undoes an inconsistent one itself) and the
// level goes on with the complement of the literal
// (continueSearchLevel). The order of these steps is that of a recursive
// walk, so the tree and the order of the models are the same.
//
// A frame is small (a million nested choices keep a million frames): its
// candidates are the stretch [candidatesBegin, end of levelCandidates) from
// candidatesNext on while it is the deepest frame, and closing it drops the
// stretch; the positions are 32-bit (levelCandidates would need 16 GiB to
// outgrow them).
struct MODEL_GENERATOR::Impl::SearchFrame {
    uint32_t candidatesBegin = 0, candidatesNext = 0;
    // Used when heuristics are off; otherwise the candidate stretch takes its place.
    PTCursor cursor;
    // Length of `chosenTrueStack` just before the choice, to which undoing the choice cuts it
    // back.
    uint32_t chosenLength = 0;
    Choice L{0, false};
    bool heuristics = false;
    // Set once a choice of this frame has propagated successfully, so that further literals tried
    // at the same level do not count as new choice points.
    bool counted = false;
    // True when the branch assumes L itself, false when it assumes the complement of L first.
    bool a = true;
};

bool MODEL_GENERATOR::Impl::noCandidate(const SearchFrame& f) const {
    // The stretch is taken to run to the end of the shared vector, so the answer holds only for
    // the deepest frame.
    return f.candidatesNext >= levelCandidates.size();
}

void MODEL_GENERATOR::Impl::findModelsContaining() {
    levelCandidates.clear();
    std::vector<SearchFrame> frames;
    // Frames share `levelCandidates` like a stack: a closing frame cuts off its own stretch, which
    // leaves its parent's stretch at the end again.
    auto close = [&] {
        levelCandidates.resize(frames.back().candidatesBegin);
        frames.pop_back();
    };
    frames.emplace_back();
    if (!openSearchLevel(frames.back())) {
        close();
        return;
    }
    for (;;) {
        if (assumeChoice(frames.back())) {
            // Growing the vector can move the frames, so no reference to a frame may be held
            // across this line; each use fetches `frames.back()` anew.
            frames.emplace_back();
            if (openSearchLevel(frames.back()))
                continue;
            close();
            undoChoice(frames.back());
        }
        // go on at this level with the complement of its literal; a level
        // with no choice left is closed and its own choice undone
        for (;;) {
            SearchFrame& f = frames.back();
            if (continueSearchLevel(f))
                break;
            close();
            // The root frame was opened by no choice, so there is nothing to undo and the search
            // is over.
            if (frames.empty())
                return;
            undoChoice(frames.back());
        }
    }
}

void MODEL_GENERATOR::Impl::firstRealCandidate(SearchFrame& f) {
    // Candidates were collected at the last fill, and propagation since then may have decided some
    // of them, so each is tested again before use.
    while (f.candidatesNext < levelCandidates.size() &&
           !stillCandidate(levelCandidates[f.candidatesNext]))
        ++f.candidatesNext;
}

// False means the level is already finished: a stop, a failed check, a contradiction found while
// looking ahead, or a leaf whose model candidate has been handled. The caller then closes the
// frame and undoes the parent's choice.
bool MODEL_GENERATOR::Impl::openSearchLevel(SearchFrame& f) {
    // 0. a signal asked the run to stop: the search ends as after a model
    // that asked for it
    if (g.stopSignal != nullptr && g.stopSignal->load(std::memory_order_relaxed) != 0) {
        g.interrupted = true;
        g.searchState = SearchState::kStop;
        return false;
    }

    // 1. level statistics
    if (g.level > g.maxLevel) {
        g.maxLevel = g.level;
        // Levels open one at a time, so a new deepest level adds just the entry at index `level` -
        // 1.
        if (options.statsLevel >= 2)
            g.levelVisits.push_back(1);
    } else if (options.statsLevel >= 2 && g.level >= 1 && size_t(g.level) <= g.levelVisits.size()) {
        ++g.levelVisits[g.level - 1];
    }

    // 2. forward partial check
    unsigned h =
        unsigned(lastCheckLevel) + (unsigned(lastCandidateLevel) - unsigned(lastCheckLevel)) / 3;
    // The check runs a third of the way from the last successful check to the last candidate: with
    // levels 4 and 16, h is 4 + 12 / 3 = 8. A gap below 3 gives h equal to `lastCheckLevel` and no
    // check. A `lastCheckLevel` of 0, as at the start of a run, also rules it out.
    if ((g.flags & FLAG_MODELCHECK) && options.partialChecksForwards && !chosenTrueStack.empty() &&
        groundGraph && !graphIsHCF(groundGraph.get()) && lastCheckLevel != 0 &&
        unsigned(lastCheckLevel) < h && unsigned(g.level) == h) {
        ++g.partialChecksForwards;
        g.partialCheckTimer.start();
        bool stable = checkModel(&unfoundedSetOut, &g.unfoundedSetFound);
        g.partialCheckTimer.stop();
        if (!stable) {
            ++g.partialChecksForwardsFailed;
            // In this state `continueSearchLevel` repeats the check at each level it returns to,
            // and the search climbs until one succeeds.
            g.searchState = SearchState::kBacktrack;
            g.unfoundedSetFound = true;
            return false;
        }
    }

    // 3. possibly-true literals
    f.heuristics = options.useHeuristics;
    f.candidatesBegin = f.candidatesNext = uint32_t(levelCandidates.size());
    bool havePT = false;
    g.ptTimer.start();
    if (f.heuristics) {
        // A fill can decide atoms through failed lookaheads, so its own candidates may be stale by
        // the end. If none survives, the fill is repeated; an empty fill means there is nothing
        // left to choose.
        for (;;) {
            if (!fillCandidates(f.candidatesBegin)) {
                ++g.pruningLookaheads;
                levelCandidates.resize(f.candidatesBegin);
                g.ptTimer.stop();
                return false;
            }
            f.candidatesNext = f.candidatesBegin;
            if (noCandidate(f))
                break;
            firstRealCandidate(f);
            if (!noCandidate(f))
                break;
        }
        havePT = !noCandidate(f);
    } else {
        // The cursor keeps the rule where a literal was found, so that `advanceCursor` can go on
        // from there.
        for (size_t r = 0; r < rules.size(); ++r) {
            if (findPT(rules[r], f.cursor)) {
                f.cursor.rule = r;
                f.cursor.empty = false;
                break;
            }
        }
        havePT = !f.cursor.empty;
    }
    g.ptTimer.stop();

    // 4. no choice left
    if (!havePT) {
        levelCandidates.resize(f.candidatesBegin);
        foundModelCandidate();
        return false;
    }
    return true;
}

bool MODEL_GENERATOR::Impl::assumeChoice(SearchFrame& f) {
    GINTERPRET& in = *I;
    f.a = true;
    if (f.heuristics) {
        const LevelCandidate& c = levelCandidates[f.candidatesNext];
        // Copied into the frame because deeper levels append to `levelCandidates` and may move it,
        // while the literal is needed again for its complement.
        f.L.atom = c.atom;
        f.L.negative = c.negative;
        f.a = c.trueFirst;
    } else {
        f.L.atom = f.cursor.atom;
        f.L.negative = !f.cursor.isHead;
    }
    // The cost before the choice is kept under this level's index; `continueSearchLevel` reads it
    // back once the level number has been lowered again.
    if (!g.optimumKnown) {
        size_t i = size_t(g.level) - 1;
        if (rememberedCosts.size() <= i)
            rememberedCosts.resize(i + 1);
        rememberedCosts[i] = in.cost;
    }

    // The marker and the chosen length must be taken before the literal is assumed, and the level
    // raised as well, so that everything the choice changes lies above the point that undoing
    // returns to.
    in.pushMarker();
    f.chosenLength = uint32_t(chosenTrueStack.size());
    ++g.level;
    assumeLiteral(f.a, f.L);
    if (Propagate()) {
        if (!f.counted) {
            f.counted = true;
            ++g.internalChoicePoints;
        }
        return true;
    }
    ++g.inconsistentChoices;
    // Lowered first, because `undoSearchLevel` takes `g.level` as the level to return to.
    --g.level;
    undoSearchLevel(f.chosenLength);
    return false;
}

void MODEL_GENERATOR::Impl::undoChoice(SearchFrame& f) {
    // a search that ends keeps the interpretation of its last model
    if (g.searchState == SearchState::kStop)
        return;
    --g.level;
    undoSearchLevel(f.chosenLength);
}

void MODEL_GENERATOR::Impl::undoSearchLevel(size_t chosenLength) {
    // The table reads the changes of the level from the trail and the support undo stack, so it
    // must be told before `undoLevel` pops them; otherwise it would keep results for atoms that
    // have changed.
    if (candidateTable)
        candidateTable->noteUndo(g.level);
    undoLevel(g.level, chosenLength);
    if (candidateTable)
        candidateTable->noteUndone();
}

// Expects the level's last choice to be undone already. True means another literal is ready for
// `assumeChoice`; false means the level is finished.
bool MODEL_GENERATOR::Impl::continueSearchLevel(SearchFrame& f) {
    GINTERPRET& in = *I;
    if (g.searchState == SearchState::kBacktrack) {
        // The check is made on what remains after undoing. If it fails, this level is closed too
        // and the next one up is tested; with no atom chosen true, the search simply resumes.
        if ((g.flags & FLAG_MODELCHECK) && !chosenTrueStack.empty()) {
            ++g.partialChecksBacktracking;
            g.partialCheckTimer.start();
            bool stable = checkModel(nullptr, nullptr);
            g.partialCheckTimer.stop();
            if (!stable)
                return false;
            g.searchState = SearchState::kGoOn;
            lastCheckLevel = g.level;
        } else {
            g.searchState = SearchState::kGoOn;
        }
    } else if (g.searchState == SearchState::kStop) {
        return false;
    }

    if (!g.optimumKnown && g.bestCost) {
        // While a better model is still sought, a level whose cost already equals the best one is
        // given up.
        if (in.cost.compare(*g.bestCost) == 0)
            return false;
        if (rememberedCosts[size_t(g.level) - 1].compare(*g.bestCost) > 0) {
            // Derivations made here belong to this level and may already decide the atom of L,
            // which is one reason `assumeComplementaryPTLiteral` looks at its value first.
            for (GWEAKCONSTRAINT& w : weakConstraints) {
                if (ws(w).satisfied == 0 && possibleInferenceFromWeakConstraint(w, in.cost))
                    Propagate_DeriveFromConstraint(w);
            }
        }
    }

    // No marker is pushed and the level is not raised: with the first branch finished, the
    // complement holds for the rest of this level and goes away when the parent's choice is
    // undone.
    if (!assumeComplementaryPTLiteral(f.a, f.L))
        return false;

    g.ptTimer.start();
    bool more;
    if (f.heuristics) {
        ++f.candidatesNext;
        firstRealCandidate(f);
        bool pruned = false;
        // When the stretch is used up, it is filled again from the same start, because the
        // complement just propagated may have opened new possibly-true literals.
        while (noCandidate(f)) {
            if (!fillCandidates(f.candidatesBegin)) {
                ++g.pruningLookaheads;
                pruned = true;
                break;
            }
            f.candidatesNext = f.candidatesBegin;
            if (noCandidate(f))
                break;
            firstRealCandidate(f);
        }
        if (pruned) {
            g.ptTimer.stop();
            return false;
        }
        more = !noCandidate(f);
    } else {
        more = advanceCursor(f.cursor);
    }
    g.ptTimer.stop();
    if (!more) {
        // With the complement in place and nothing left to choose, this level is itself a leaf. It
        // is closed whether or not the candidate proves to be a model.
        foundModelCandidate();
        return false;
    }
    return true;
}

// Goes on after the last literal in the current rule, then through the later rules, then wraps
// round. With 5 rules and the cursor at rule 2, the order is the rest of 2, then 3, 4, 0, 1 and 2
// from its start, since literals passed over earlier may have become possible.
bool MODEL_GENERATOR::Impl::advanceCursor(PTCursor& cursor) {
    if (cursor.rule < rules.size() && findPTAfter(rules[cursor.rule], cursor))
        return true;
    for (size_t k = cursor.rule + 1; k < rules.size(); ++k) {
        if (findPT(rules[k], cursor)) {
            cursor.rule = k;
            return true;
        }
    }
    for (size_t k = 0; k < rules.size() && k <= cursor.rule; ++k) {
        if (findPT(rules[k], cursor)) {
            cursor.rule = k;
            return true;
        }
    }
    cursor.empty = true;
    return false;
}

void MODEL_GENERATOR::Impl::assumeMustBeTrueCounted(unsigned a) {
    ++counters.undefinedEliminated;
    ++counters.mbtIntroduced;
    // Atoms with exactly 2 or 3 potentially supporting rules are also counted separately; with any
    // other number only the general counters change.
    if (potentiallySupportingRules[a] == 2)
        ++counters.mbt2Introduced;
    else if (potentiallySupportingRules[a] == 3)
        ++counters.mbt3Introduced;
    assign(a, V_MBT);
}

void MODEL_GENERATOR::Impl::assumeLiteral(bool a, const Choice& L) {
    // With `a` true a positive literal makes the atom true and a negative one makes it false; with
    // `a` false it is the reverse, except that the atom then becomes only must-be-true and is not
    // recorded as chosen.
    bool makeFalse = L.negative ? a : !a;
    if (makeFalse) {
        ++counters.undefinedEliminated;
        assign(L.atom, V_FALSE);
    } else if (!L.negative) {
        ++counters.undefinedEliminated;
        assign(L.atom, V_TRUE_UNDEF);
        addChosenTrue(L.atom);
    } else {
        assumeMustBeTrueCounted(L.atom);
    }
}

bool MODEL_GENERATOR::Impl::assumeComplementaryPTLiteral(bool a, const Choice& L) {
    // Must stay the same expression as in `assumeLiteral`, since it tells which value the first
    // branch gave the atom. After a false branch the atom becomes must-be-true, after the other it
    // becomes false. An atom that already has the opposite of the value needed closes the level.
    bool branchMadeFalse = L.negative ? a : !a;
    uint8_t v = value(L.atom);
    if (branchMadeFalse) {
        // the atom is undefined again after the branch was undone
        if (v == V_UNDEF)
            assumeMustBeTrueCounted(L.atom);
        else if (v == V_FALSE)
            return false;
    } else {
        if (v == V_MBT || isTrueV(v))
            return false;
        if (v == V_UNDEF) {
            ++counters.undefinedEliminated;
            assign(L.atom, V_FALSE);
        }
    }
    // Runs even when nothing was assigned above, so that derivations from weak constraints made
    // just before are propagated too.
    return Propagate();
}

void MODEL_GENERATOR::Impl::foundModelCandidate() {
    GINTERPRET& in = *I;
    ++g.candidates;
    // `openSearchLevel` uses this depth to place the next forward check.
    lastCandidateLevel = g.level;
    // An atom still must-be-true at a leaf has not been derived as true, so this is no model.
    if (in.mbtCount != 0)
        return;
    // Remaining undefined atoms are made false one at a time, each with its propagation. That can
    // turn a later atom must-be-true, hence the test inside the loop in addition to the one above.
    for (unsigned a = 0; a < GINTERPRET::SIZE; ++a) {
        uint8_t v = value(a);
        if (v == V_UNDEF) {
            ++counters.undefinedEliminated;
            assign(a, V_FALSE);
            if (!Propagate())
                return;
        } else if (v == V_MBT) {
            return;
        }
    }
    if ((g.flags & FLAG_MODELCHECK) && !chosenTrueStack.empty()) {
        ++g.modelChecks;
        g.modelCheckTimer.start();
        bool stable = checkModel(&unfoundedSetOut, &g.unfoundedSetFound);
        g.modelCheckTimer.stop();
        if (!stable)
            g.searchState = SearchState::kBacktrack;
    }
    if (g.checkCallback && g.searchState != SearchState::kBacktrack) {
        if (!callCallback(g.checkCallback, &in)) {
            g.searchState = SearchState::kBacktrack;
            // The refusal comes from the callback, so there is no unfounded set to go with it.
            g.unfoundedSetFound = false;
        }
    }
    if (g.searchState != SearchState::kBacktrack)
        foundStableModel();
}

// What false means is up to the caller: the check callback rejects the candidate with it, the
// model callback ends the search.
bool MODEL_GENERATOR::Impl::callCallback(const MODEL_CALLBACK& cb, const GINTERPRET* model) {
    g.callbackTimer.start();
    bool r = cb(&g, g.facts, model);
    g.callbackTimer.stop();
    return r;
}

bool MODEL_GENERATOR::Impl::checkModel(GATOMSET* unfoundedOut, bool* foundOut) {
    // The per-component check mode needs the components even when the
    // program is head-cycle free.
    if (!groundGraph && (!(g.flags & FLAG_HCF) || options.checker.modelCheckMode == 1))
        buildGroundGraph();
    I->logging = false;
    const velmor::checker::FlatRules flatRules = checkerFlatRules();
    bool r =
        stabilityCheck(options.checker, *I, rules, &flatRules, (g.flags & FLAG_HCF) != 0,
                       groundGraph.get(), *chosenTrueSet, unfoundedOut, foundOut, checkScratch);
    // Switched on rather than restored, so `checkModel` is meant for use during the search, where
    // `run()` has logging on.
    I->logging = true;
    return r;
}

velmor::checker::FlatRules MODEL_GENERATOR::Impl::checkerFlatRules() {
    using velmor::checker::FlatRules;
    // Hands over pointers, not copies, so the result is valid only while these lists stay as they
    // are.
    auto lists = [](const FlatLists& l) {
        return FlatRules::PartedLists{l.itemData(), l.boundData(), l.partsPerOwner(), l.owners()};
    };
    // The propagation's own lists serve when they cover all rules. Otherwise a separate set is
    // built from the rules at the first check and kept for later ones.
    if (ruleAtoms.owners() == rules.size() && flat.owners() != 0)
        return FlatRules(
            lists(ruleAtoms), lists(flat),
            FlatRules::OccurrenceParts{FlatOccurrences::kHead, FlatOccurrences::kBodyRules,
                                       FlatOccurrences::kBodyRules + 1},
            flatListsKey);
    if (!checkerRules)
        checkerRules = std::make_unique<FlatRules>(rules);
    return checkerRules->view();
}

void MODEL_GENERATOR::Impl::foundStableModel() {
    GINTERPRET& in = *I;
    if (!g.optimumKnown)
        g.bestCost = std::make_unique<COST>(in.cost);
    // the model, not the trails of the search that found it
    if (!g.bestModel)
        g.bestModel = std::make_unique<GINTERPRET>(in.cost.levels);
    g.bestModel->values = in.values;
    g.bestModel->mbtCount = in.mbtCount;
    g.bestModel->logging = in.logging;
    g.bestModel->cost = in.cost;
    // `modelsComputed` counts only models known to be optimal. If the optimum is still open, a
    // cost equal to the lower bound settles it: with a bound of 2 on a single level, the first
    // model of cost 2 sets `optimumKnown` and is counted.
    if (g.optimumKnown) {
        ++g.modelsComputed;
    } else if (in.cost.compare(*g.lowerBound) == 0 && in.cost.levels == g.lowerBound->levels) {
        g.optimumKnown = true;
        ++g.modelsComputed;
    }
    // Without weak constraints each stable model is reported. With them, a model that may yet be
    // beaten is passed on only if tracing or a given cost bound asks for it.
    if (g.modelCallback) {
        bool ok = true;
        if (!g.groundWeakConstraintsExist)
            ok = callCallback(g.modelCallback, &in);
        else if (g.optimumKnown || g.traceWeakConstraints || g.costBoundGiven)
            ok = callCallback(g.modelCallback, g.bestModel.get());
        if (!ok)
            g.requestStop();
    }
}

namespace {

// The first answer set decides a check: the search stops there.
bool StopAtFirstModel(MODEL_GENERATOR*, const INTERPRET*, const GINTERPRET*) { return false; }

}  // namespace

// Settings come by value, so the caller's copy is untouched. Zero cost levels make the generator
// start with `optimumKnown` set, so the first stable model raises `modelsComputed`, which is the
// answer returned; the callback's false then stops the search. No check callback is set.
bool HasAnswerSet(GroundProgram& program, GeneratorSettings settings) {
    settings.modelsWanted = 1;
    settings.costBound = nullptr;
    settings.initialCost = nullptr;
    settings.groundWeakConstraintsExist = settings.nonGroundWeakConstraintsExist = false;
    settings.costLevels = 0;
    settings.options.traceWeakConstraints = false;
    settings.options.costBoundGiven = false;
    GeneratorCallbacks callbacks;
    callbacks.model = StopAtFirstModel;
    MODEL_GENERATOR generator(program, std::move(settings), callbacks);
    generator.run();
    return generator.modelsComputed != 0;
}

}  // namespace velmor::generator
