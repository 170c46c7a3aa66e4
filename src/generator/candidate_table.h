// Possibly-true literals kept from one choice point to the next.
//
// How it works: filling the candidate cache of a choice point walks every
// atom in index order; the step of an atom decides whether its literals are
// candidates (and pass the threshold of binary occurrences), looks ahead on
// them, may enter the other head atom of a binary support as a partner
// (which later steps then skip), and offers each entry to the bounded sorted
// cache.  Between two choice points the search changes only a few atoms, so
// most steps would do exactly what they did the last time.  The table keeps
// what each step did (candidate flags, binary counts, its partner, the keys
// of its entries), the result of every lookahead (a memo) together with the
// atoms that lookahead changed, and a tournament tree over the atoms holding
// the best entry of each.
//
// Propagation from an atom reads only the rules and constraints the atom
// occurs in (their counters, the values and supports of their atoms).  So
// when the search changes an atom (value or support count), every atom that
// shares a rule or constraint with it is marked dirty, and every memo whose
// lookahead changed one of those atoms is voided (its owner is then dirty
// too, and so is every step that used it as a partner's).  The changes are
// read off the interpretation's trail and the support undo stack since the
// last fill, and collected from both before the search undoes a level.  Only
// the dirty steps are walked again, in index order: a step reads which
// earlier steps entered a partner, so a step whose marks change wakes the
// later steps that read them.
//
// With a comparison that is a total preorder, inserting every entry in walk
// order into the bounded cache keeps the best `cacheSize` entries, ties going
// to the later entry; the tree yields exactly those.  The cache a choice
// point gets is therefore the one the full walk builds, the lookaheads
// counted are the ones it would do, and the search is unchanged.
//
// A lookahead that fails forces its complement in the middle of the walk,
// as the full walk does: the steps after it see the new state (the forced
// changes are absorbed at once, so the steps they reach are walked again
// in this fill, with the candidate test read live and the binary counts of
// the first pass), the steps before it keep the entries they made, and
// every step the forced changes reach is walked again at the next fill.
// Entries therefore keep what was computed from the counters they were
// made with: their key and which of the literal and its complement goes
// first.  A walk that forces something and finds no candidate starts over
// as the full walk does, by the full walk itself.
//
// Invariants: used only when nothing but the rules and constraints of the
// changed atoms feeds a lookahead (no weak constraints, no aggregates, no
// unfounded-set components) and the heuristic sequence is keyComparable.
// Whether the table is kept at all is a matter of speed only: it is turned
// on when a fill sees few changes against many lookaheads, and off when
// most steps come out dirty.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/search.h"

namespace velmor::generator {

class MODEL_GENERATOR::Impl::CandidateTable {
public:
    explicit CandidateTable(Impl& m);

    // Fills the candidate cache of a choice point as createPTs does (with
    // the lookahead marks reset first); false when a forced complement
    // made the interpretation inconsistent.
    bool fill(HeuristicPT& pts, std::vector<LevelCandidate>& out);
    // Called before the search undoes the levels above `toLevel`.
    void noteUndo(int toLevel);
    // Called after it.
    void noteUndone();
    // Called by a lookahead before it is undone: the atoms it changed.
    void recordLookahead(size_t trailStart, int lookaheadLevel);
    bool recording() const { return recordingMemo != kNone; }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    enum Kind : unsigned { kTrue = 0, kFalse = 1, kMustBeTrue = 2 };
    enum : uint8_t { kInvalid = 0, kValid = 1, kFailed = 2 };
    // fEntry0..2: the step offered its positive literal, its partner (then
    // partnerOf holds it), its negative literal; fRan: it looked ahead at
    // all; fRanNeg: on its negative literal.
    enum Flag : uint16_t {
        fPosPT = 1,
        fNegPT = 2,
        fEntry0 = 4,
        fEntry1 = 8,
        fEntry2 = 16,
        fRan = 32,
        fRanNeg = 64,
        fDirty = 128,
        fQueued = 256
    };
    static constexpr unsigned kEntries = fEntry0 | fEntry1 | fEntry2;
    struct Memo {
        int c[10];
        uint32_t version = 0;
        uint8_t state = kInvalid;
    };
    struct Link {
        uint32_t item, version, next;
    };

    Impl& m;
    bool usable;
    bool complement;  // the generator's considerComplementaryPT
    bool always;      // the generator's candidateTableAlways
    bool tracking = false, tableValid = false;
    bool inconsistent = false, evalAll = false;
    // A lookahead failed in this fill: candidate tests are read live.
    bool forcedInFill = false;
    unsigned n = 0, keyLength = 0, threshold = 0;
    unsigned count = 0, sum = 0;           // the walk's first pass over every candidate
    uint64_t lookaheads = 0, running = 0;  // lookaheads and entering steps of the walk
    size_t trailSeen = 0, supportSeen = 0, trailBeforeUndo = 0;
    uint32_t recordingMemo = kNone;
    // The policy: the last fill's lookaheads and changes seen since.
    uint64_t lastLookaheads = 0;
    size_t changesSinceFill = 0;
    unsigned dirtyPasses = 0;
    // lookaheads run (not reused) in this fill; fills so far; the table
    // stays off before fill offUntil, for backoff fills after the next stop
    uint64_t computed = 0, fills = 0, offUntil = 0, backoff = 32;

    std::vector<unsigned> changed, dirty, heap;
    // Steps reached by changes forced during a fill: walked again next fill.
    std::vector<unsigned> pending;
    std::vector<uint16_t> flags;
    std::vector<uint8_t> stepLooks;
    std::vector<unsigned> binaries, sumPart, partnerOf, markedBy;
    // Per atom: its memos of the positive literal and its complement
    // (memoBase, then + 1), of the negative literal's complement
    // (memoBaseNeg), and its key slots 0 and 1 (keyBase) and 2
    // (keyBaseNeg); kNone until first used.  Per memo: its atom.
    std::vector<uint32_t> memoBase, memoBaseNeg, memoOwner, keyBase, keyBaseNeg, depHead,
        readerHead;
    std::vector<Memo> memos;
    std::vector<int> keys;
    std::vector<Link> links;
    uint32_t freeLinks = kNone;
    std::vector<uint32_t> tree;
    size_t leaves = 0;
    HeuristicItem scratch;
    // The open nodes of extract's best-first walk (0: an entry itself).
    struct Open {
        uint32_t entry;
        size_t node;
    };
    std::vector<Open> open;

    void start();
    bool decide();
    void collectChanges();
    void around(unsigned y);
    void markDirty(unsigned a);
    void voidDependents(unsigned z);
    void status(unsigned a);
    void queue(unsigned a);
    bool evaluate(unsigned a);
    bool ensure(unsigned a, Kind k);
    bool offer(unsigned a, unsigned slot, Kind first, Kind second, unsigned& looks);
    bool force(unsigned u);
    void absorb(unsigned u);
    bool startOver(HeuristicPT& pts, std::vector<LevelCandidate>& out);
    void judge(uint64_t counted, bool mostStepsRedone);
    void setMark(unsigned x, unsigned u, bool on);
    void wakeReaders(unsigned x, unsigned u);
    void setKey(unsigned a, unsigned slot, uint32_t first, uint32_t second);
    size_t slotOffset(unsigned a, unsigned slot) const {
        return slot == 2 ? keyBaseNeg[a] : keyBase[a] + size_t(slot) * slotStride();
    }
    const int* slotData(unsigned a, unsigned slot) const { return &keys[slotOffset(a, slot)]; }
    // One entry's slot: its key, then whether its literal goes before its
    // complement (LevelCandidate::trueFirst).
    unsigned slotStride() const { return keyLength + 1; }
    void updateLeaf(unsigned a);
    uint32_t bestOf(unsigned a) const;
    bool better(uint32_t x, uint32_t y) const;
    void rebuildTree();
    // The tree is what rebuildTree would make and no step waits for a walk.
    bool treeHolds() const;
    // The best `want` entries, best first, appended to out.
    void extract(size_t want, std::vector<LevelCandidate>& out);
    void memoCounters(uint32_t memo, HeuristicCounters& c) const;
    uint32_t memoId(unsigned a, Kind k);
    uint32_t link(uint32_t head, uint32_t item, uint32_t version);
    bool legacy(HeuristicPT& pts, std::vector<LevelCandidate>& out);
    void syncPositions();
};

}  // namespace velmor::generator
