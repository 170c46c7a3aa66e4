// The candidate table: the walk of createPTs redone only where the search
// changed something (see candidate_table.h).
#include "generator/candidate_table.h"

#include <algorithm>
#include <queue>

#include "core/check.h"

namespace velmor::generator {

using Impl = MODEL_GENERATOR::Impl;
using Table = Impl::CandidateTable;

namespace {

// Lookahead kinds: the literal assumed and how Lookahead is called.
struct LookaheadCall {
    bool negative, asTrue;
};
constexpr LookaheadCall kCalls[3] = {{false, true}, {true, false}, {false, false}};

void toInts(const HeuristicCounters& c, int* out) {
    out[0] = c.mbtEliminated;
    out[1] = c.mbt2Eliminated;
    out[2] = c.mbt3Eliminated;
    out[3] = c.mbtIntroduced;
    out[4] = c.mbt2Introduced;
    out[5] = c.mbt3Introduced;
    out[6] = c.clausesSatisfied;
    out[7] = c.pvcEliminated;
    out[8] = c.pvcIntroduced;
    out[9] = c.undefinedEliminated;
}

void fromInts(const int* in, HeuristicCounters& c) {
    c.mbtEliminated = in[0];
    c.mbt2Eliminated = in[1];
    c.mbt3Eliminated = in[2];
    c.mbtIntroduced = in[3];
    c.mbt2Introduced = in[4];
    c.mbt3Introduced = in[5];
    c.clausesSatisfied = in[6];
    c.pvcEliminated = in[7];
    c.pvcIntroduced = in[8];
    c.undefinedEliminated = in[9];
}

}  // namespace

Table::CandidateTable(Impl& gen)
    : m(gen),
      complement(gen.options.considerComplementaryPT),
      always(gen.options.candidateTableAlways) {
    usable = m.options.useHeuristics && !m.hasAggregates && !m.gusComponentsExist &&
             m.g.costLevels == 0 && m.weakConstraints.empty() && m.comparator.keyComparable();
    keyLength = unsigned(m.options.heuristicSequence.size());
}

// ---------------------------------------------------------------------------
// Filling a cache
// ---------------------------------------------------------------------------

bool Table::legacy(HeuristicPT& pts, std::vector<LevelCandidate>& out) {
    m.resetLookaheadMarks();
    uint64_t before = uint64_t(m.g.lookaheadsPerformed);
    bool ok = pts.createPTs();
    lastLookaheads = uint64_t(m.g.lookaheadsPerformed) - before;
    if (ok)
        pts.moveTo(out);
    return ok;
}

void Table::syncPositions() {
    trailSeen = m.I->atomTrail.size();
    supportSeen = m.supportUndoStack.size();
    changesSinceFill = 0;
}

// Whether this fill uses the table.  Exactness does not depend on it; only
// the cost does: a full walk with few changes since the last one is better
// redone in part.
bool Table::decide() {
    if (!usable)
        return false;
    if (!tracking) {
        if (fills < offUntil && !always) {
            syncPositions();
            return false;
        }
        size_t pushed = m.I->atomTrail.size() > trailSeen ? m.I->atomTrail.size() - trailSeen : 0;
        size_t changes = changesSinceFill + pushed;
        if (!always && (lastLookaheads < 64 || changes * 16 >= lastLookaheads)) {
            syncPositions();
            return false;
        }
        start();
    }
    return true;
}

// Turns the table on: nothing of an earlier use is trusted.
void Table::start() {
    tracking = true;
    tableValid = false;
    dirtyPasses = 0;
    n = GINTERPRET::SIZE;
    flags.assign(n, 0);
    stepLooks.assign(n, 0);
    pending.clear();
    binaries.assign(n, 0);
    sumPart.assign(n, 0);
    partnerOf.assign(n, kNone);
    markedBy.assign(n, kNone);
    memoBase.assign(n, kNone);
    memoBaseNeg.assign(n, kNone);
    keyBase.assign(n, kNone);
    keyBaseNeg.assign(n, kNone);
    depHead.assign(n, kNone);
    readerHead.assign(n, kNone);
    memos.clear();
    memoOwner.clear();
    keys.clear();
    links.clear();
    freeLinks = kNone;
    changed.clear();
    dirty.clear();
    heap.clear();
    leaves = 1;
    while (leaves < n)
        leaves *= 2;
    tree.assign(2 * leaves, kNone);
    scratch = HeuristicItem();
    syncPositions();
}

bool Table::fill(HeuristicPT& pts, std::vector<LevelCandidate>& out) {
    ++fills;
    if (!decide())
        return legacy(pts, out);
    computed = 0;
    for (unsigned a : pending)
        markDirty(a);
    pending.clear();
    collectChanges();
    inconsistent = forcedInFill = false;
    evalAll = !tableValid;
    if (evalAll) {
        std::fill(flags.begin(), flags.end(), uint16_t(0));
        std::fill(stepLooks.begin(), stepLooks.end(), uint8_t(0));
        std::fill(markedBy.begin(), markedBy.end(), kNone);
        std::fill(partnerOf.begin(), partnerOf.end(), kNone);
        std::fill(sumPart.begin(), sumPart.end(), 0u);
        count = sum = 0;
        lookaheads = running = 0;
        for (unsigned a = 0; a < n; ++a)
            status(a);
        dirty.clear();
    } else {
        for (unsigned a : dirty)
            status(a);
    }
    unsigned t = 0;
    if (count > 0 && m.g.level > 1)
        t = (sum > 0 && sum < count) ? 1 : sum / count;
    if (t != threshold)
        evalAll = true;
    threshold = t;
    // From here on a dirty mark means: reached by a change forced in this
    // fill (see absorb).
    for (unsigned a : dirty) {
        flags[a] &= uint16_t(~fDirty);
        queue(a);
    }
    dirty.clear();

    size_t walked = 0;
    unsigned last = 0;  // the step that made the interpretation inconsistent
    if (evalAll) {
        for (unsigned a = 0; a < n && !inconsistent; ++a) {
            evaluate(a);
            last = a;
        }
        walked = n;
    } else {
        while (!heap.empty() && !inconsistent) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<unsigned>());
            unsigned a = heap.back();
            heap.pop_back();
            flags[a] &= uint16_t(~fQueued);
            evaluate(a);
            updateLeaf(a);
            last = a;
            ++walked;
        }
    }
    for (unsigned a : dirty)
        flags[a] &= uint16_t(~fDirty);
    dirty.clear();
    for (unsigned a : heap) {
        flags[a] &= uint16_t(~fQueued);
        pending.push_back(a);  // not walked: an inconsistency ended the fill
    }
    heap.clear();
    syncPositions();

    if (inconsistent) {
        // The full walk stops here: what the steps up to this one did counts.
        uint64_t done = 0;
        bool ran = false;
        for (unsigned a = 0; a <= last; ++a) {
            done += stepLooks[a];
            ran = ran || (flags[a] & fRan);
        }
        if (ran)
            ++m.g.choicePoints;
        m.g.lookaheadsPerformed += int64_t(done);
        lastLookaheads = done;
        // The steps after this one were not walked: the next fill walks
        // them.
        if (evalAll) {
            for (unsigned a = last + 1; a < n; ++a)
                pending.push_back(a);
            rebuildTree();
        }
        tableValid = true;
        judge(done, false);
        return false;
    }
    if (evalAll)
        rebuildTree();
    if (forcedInFill && tree[1] == kNone)
        return startOver(pts, out);
    tableValid = true;
    if (running > 0)
        ++m.g.choicePoints;
    m.g.lookaheadsPerformed += int64_t(lookaheads);
    lastLookaheads = lookaheads;
    judge(lookaheads, !evalAll && walked * 4 > running + 16);
    // The walk over the whole tree is checked at every 64th fill only, so
    // that a checked search keeps its pace; a tree gone wrong stays wrong
    // until a full walk rebuilds it.
    VELMOR_CHECK(
        (fills & 63) != 0 || treeHolds(),
        "after a fill every step is walked and the tree holds the best entry of each atom");
    extract(pts.capacity(), out);
    return true;
}

// The policy after a fill whose walk counts `counted` lookaheads: three
// fills in a row that redo most steps, or most lookaheads, turn the table
// off, and it stays off for a number of fills that doubles each time.
void Table::judge(uint64_t counted, bool mostStepsRedone) {
    bool poor = mostStepsRedone || computed * 2 > counted + 16;
    if (!poor) {
        dirtyPasses = 0;
        return;
    }
    if (++dirtyPasses < 3 || always)
        return;
    tracking = false;
    offUntil = fills + backoff;
    backoff = std::min<uint64_t>(backoff * 2, 1u << 14);
}

// A walk that forced literals and found no candidate: the full walk runs
// its passes again with the marks and counts of this one.
bool Table::startOver(HeuristicPT& pts, std::vector<LevelCandidate>& out) {
    if (running > 0)
        ++m.g.choicePoints;
    m.g.lookaheadsPerformed += int64_t(lookaheads);
    m.resetLookaheadMarks();
    for (unsigned a = 0; a < n; ++a) {
        m.positiveLookaheadDone[a] = markedBy[a] != kNone;
        m.negativeLookaheadDone[a] = (flags[a] & fRanNeg) != 0;
        // only the sum of the two counts is ever read
        m.binaryNegativeOccurrences[a] = binaries[a];
    }
    tableValid = false;
    uint64_t before = uint64_t(m.g.lookaheadsPerformed);
    bool ok = pts.walkAgain(running > 0);
    lastLookaheads = lookaheads + (uint64_t(m.g.lookaheadsPerformed) - before);
    // the changes of the passes run here are read by the next fill
    if (ok)
        pts.moveTo(out);
    return ok;
}

// ---------------------------------------------------------------------------
// Changes of the search
// ---------------------------------------------------------------------------

void Table::noteUndo(int toLevel) {
    if (!usable)
        return;
    const GINTERPRET& in = *m.I;
    trailBeforeUndo = in.atomTrail.size();
    if (!tracking)
        return;
    for (size_t k = trailBeforeUndo; k-- > 0 && in.atomTrail[k].first >= 0;)
        changed.push_back(unsigned(in.atomTrail[k].first));
    const unsigned* base = m.potentiallySupportingRules.data();
    m.supportUndoStack.forEachAbove(
        toLevel, [&](const unsigned* p) { changed.push_back(unsigned(p - base)); });
}

void Table::noteUndone() {
    if (!usable)
        return;
    size_t now = m.I->atomTrail.size();
    changesSinceFill += trailBeforeUndo > now ? trailBeforeUndo - now : 0;
    trailSeen = std::min(trailSeen, now);
    supportSeen = std::min(supportSeen, m.supportUndoStack.size());
}

void Table::collectChanges() {
    const GINTERPRET& in = *m.I;
    for (size_t k = trailSeen; k < in.atomTrail.size(); ++k)
        if (in.atomTrail[k].first >= 0)
            changed.push_back(unsigned(in.atomTrail[k].first));
    const unsigned* base = m.potentiallySupportingRules.data();
    if (supportSeen < m.supportUndoStack.size())
        m.supportUndoStack.forEachFrom(
            supportSeen, [&](const unsigned* p) { changed.push_back(unsigned(p - base)); });
    if (tableValid || !memos.empty())
        for (unsigned y : changed)
            around(y);
    changed.clear();
}

// Everything a change of y can reach: the atoms of y's rules and
// constraints, and the memos whose lookahead changed one of them.
void Table::around(unsigned y) {
    auto touch = [&](unsigned z) {
        markDirty(z);
        voidDependents(z);
    };
    touch(y);
    auto rule = [&](unsigned r) {
        FlatAtoms::Parts atoms = m.ruleAtoms.all(r);
        for (unsigned p = 0; p < 3; ++p)
            for (unsigned z : atoms[p])
                touch(z);
    };
    auto constraint = [&](unsigned c) {
        FlatAtoms::Parts atoms = m.constraintAtoms.all(c);
        for (unsigned p = 0; p < 2; ++p)
            for (unsigned z : atoms[p])
                touch(z);
    };
    FlatOccurrences::Parts parts = m.flat.all(y);
    for (unsigned p = FlatOccurrences::kHead; p < FlatOccurrences::kConstraints; ++p)
        for (unsigned r : parts[p])
            rule(r);
    const unsigned constraintsEnd =
        std::min<unsigned>(FlatOccurrences::kWeakConstraints, m.flat.partsPerOwner());
    for (unsigned p = FlatOccurrences::kConstraints; p < constraintsEnd; ++p)
        for (unsigned c : parts[p])
            constraint(c);
}

void Table::markDirty(unsigned a) {
    if (flags[a] & fDirty)
        return;
    flags[a] |= fDirty;
    dirty.push_back(a);
}

void Table::voidDependents(unsigned z) {
    uint32_t l = depHead[z];
    depHead[z] = kNone;
    while (l != kNone) {
        Link& e = links[l];
        Memo& mm = memos[e.item];
        if (mm.version == e.version && mm.state != kInvalid) {
            mm.state = kInvalid;
            unsigned owner = memoOwner[e.item];
            markDirty(owner);
            // the steps that entered (or read) owner as their partner
            for (uint32_t r = readerHead[owner]; r != kNone; r = links[r].next)
                if (partnerOf[links[r].item] == owner)
                    markDirty(links[r].item);
        }
        uint32_t next = e.next;
        e.next = freeLinks;
        freeLinks = l;
        l = next;
    }
}

void Table::recordLookahead(size_t trailStart, int lookaheadLevel) {
    const GINTERPRET& in = *m.I;
    uint32_t memo = recordingMemo;
    uint32_t version = memos[memo].version;
    // an atom changed twice (value and support, or two values) needs one
    // link: the newest link of its list is this lookahead's when it has one
    auto depend = [&](unsigned a) {
        uint32_t h = depHead[a];
        if (h != kNone && links[h].item == memo && links[h].version == version)
            return;
        depHead[a] = link(h, memo, version);
    };
    for (size_t k = trailStart; k < in.atomTrail.size(); ++k) {
        int a = in.atomTrail[k].first;
        if (a >= 0)
            depend(unsigned(a));
    }
    const unsigned* base = m.potentiallySupportingRules.data();
    m.supportUndoStack.forEachAbove(lookaheadLevel - 1,
                                    [&](const unsigned* p) { depend(unsigned(p - base)); });
}

uint32_t Table::link(uint32_t head, uint32_t item, uint32_t version) {
    uint32_t l;
    if (freeLinks != kNone) {
        l = freeLinks;
        freeLinks = links[l].next;
    } else {
        l = uint32_t(links.size());
        links.emplace_back();
    }
    links[l] = Link{item, version, head};
    return l;
}

// ---------------------------------------------------------------------------
// The steps of the walk
// ---------------------------------------------------------------------------

// The first pass of the walk: candidate flags and binary counts, and their
// share of the threshold's count and sum.
void Table::status(unsigned a) {
    uint16_t f = flags[a];
    count -= unsigned((f & fPosPT) != 0) + unsigned((f & fNegPT) != 0);
    sum -= sumPart[a];
    bool pos = m.isPositivePT(a), neg = m.isNegativePT(a);
    unsigned bn = pos ? m.binaryOccurrences(a, false) : 0;
    unsigned bp = neg ? m.binaryOccurrences(a, true) : 0;
    binaries[a] = bn + bp;
    sumPart[a] = (pos ? bn : 0) + (neg ? bn + bp : 0);
    count += unsigned(pos) + unsigned(neg);
    sum += sumPart[a];
    f &= uint16_t(~(fPosPT | fNegPT));
    flags[a] = uint16_t(f | (pos ? fPosPT : 0) | (neg ? fNegPT : 0));
}

void Table::queue(unsigned a) {
    if (evalAll || (flags[a] & fQueued))
        return;
    flags[a] |= fQueued;
    heap.push_back(a);
    std::push_heap(heap.begin(), heap.end(), std::greater<unsigned>());
}

uint32_t Table::memoId(unsigned a, Kind k) {
    // the memo of a negative literal's complement only when it is asked for:
    // most atoms are never negative candidates
    if (k == kMustBeTrue) {
        if (memoBaseNeg[a] == kNone) {
            memoBaseNeg[a] = uint32_t(memos.size());
            memos.emplace_back();
            memoOwner.push_back(a);
        }
        return memoBaseNeg[a];
    }
    if (memoBase[a] == kNone) {
        memoBase[a] = uint32_t(memos.size());
        memos.resize(memos.size() + 2);
        memoOwner.insert(memoOwner.end(), 2, a);
    }
    return memoBase[a] + k;
}

// The memo of one lookahead, computed when void; false when the lookahead
// fails (its complement is then queued for force).
bool Table::ensure(unsigned a, Kind k) {
    uint32_t id = memoId(a, k);
    if (memos[id].state == kInvalid) {
        ++memos[id].version;
        recordingMemo = id;
        size_t chosen = m.chosenTrueStack.size();
        ++computed;
        bool failed = m.Lookahead(a, kCalls[k].negative, kCalls[k].asTrue);
        m.shrinkChosenTrue(chosen);
        recordingMemo = kNone;
        Memo& mm = memos[id];
        mm.state = failed ? kFailed : kValid;
        if (!failed)
            toInts(m.counters, mm.c);
        return !failed;
    }
    if (memos[id].state == kFailed) {
        m.lookaheadQueue.push(kCalls[k].negative ? V_MBT : V_FALSE, a);
        return false;
    }
    return true;
}

// Step u's lookahead failed: its complement is forced as the full walk
// forces it, and the steps the changes reach are walked again.
bool Table::force(unsigned u) {
    ++m.g.inconsistentLookaheads;
    forcedInFill = true;
    bool ok = m.LookaheadPropagate();
    absorb(u);
    return ok;
}

// The changes made since the positions last read: steps after u are walked
// in this fill (in the new state), and every step reached at the next one.
void Table::absorb(unsigned u) {
    size_t from = dirty.size();
    collectChanges();
    trailSeen = m.I->atomTrail.size();
    supportSeen = m.supportUndoStack.size();
    for (size_t i = from; i < dirty.size(); ++i) {
        unsigned a = dirty[i];
        pending.push_back(a);
        if (a > u)
            queue(a);
    }
}

void Table::wakeReaders(unsigned x, unsigned u) {
    if (x > u)
        queue(x);
    for (uint32_t r = readerHead[x]; r != kNone; r = links[r].next) {
        unsigned v = links[r].item;
        if (v > u && partnerOf[v] == x)
            queue(v);
    }
}

// Unit u marks x as done (its own literal, or its partner), or stops doing
// so; the later steps that read x's mark are walked again.
void Table::setMark(unsigned x, unsigned u, bool on) {
    if (on) {
        if (markedBy[x] != kNone && markedBy[x] <= u)
            return;
        markedBy[x] = u;
        wakeReaders(x, u);
    } else if (markedBy[x] == u) {
        markedBy[x] = kNone;
        wakeReaders(x, u);
    }
}

// A literal of a as CalculateHeuristicValue looks at it (first, then the
// complement when complements count), its entry keyed into `slot`; false
// when a lookahead failed.
bool Table::offer(unsigned a, unsigned slot, Kind first, Kind second, unsigned& looks) {
    ++looks;
    if (!ensure(a, first))
        return false;
    if (complement) {
        ++looks;
        if (!ensure(a, second))
            return false;
    }
    setKey(a, slot, memoId(a, first), complement ? memoId(a, second) : kNone);
    return true;
}

// One step of the walk, as HandlePT does it on the atom's literals; false
// when a forced complement made the interpretation inconsistent.
bool Table::evaluate(unsigned a) {
    uint16_t f = flags[a];
    // after a forced literal the first pass's candidate flags may be stale;
    // its binary counts and threshold stay, as in the full walk
    bool posPT = forcedInFill ? m.isPositivePT(a) : (f & fPosPT) != 0;
    bool markedBefore = markedBy[a] != kNone && markedBy[a] < a;
    bool runsPos = posPT && binaries[a] >= threshold && !markedBefore;
    unsigned oldPartner = (f & fEntry1) ? partnerOf[a] : kNone;
    unsigned looks = 0, candidate = kNone, partner = kNone;
    uint16_t made = 0;
    bool ok = true;
    if (runsPos) {
        made |= fRan;
        if (!offer(a, 0, kTrue, kFalse, looks)) {
            ok = force(a);
        } else {
            made |= fEntry0;
            if (complement && m.potentiallySupportingRules[a] == 1)
                candidate = m.binarySupportPartner(a);
            if (candidate != kNone && !(markedBy[candidate] != kNone && markedBy[candidate] < a)) {
                partner = candidate;
                made |= fEntry1;
                // the partner's literal is the complement of a's; a failed
                // partner lookahead leaves the counters of a's own
                uint32_t second = memoId(a, kTrue);
                bool partnerGood = true;
                if (m.potentiallySupportingRules[partner] != 1) {
                    ++looks;
                    partnerGood = ensure(partner, kFalse);
                    if (partnerGood)
                        second = memoId(partner, kFalse);
                }
                setKey(a, 1, memoId(a, kFalse), second);
                if (!partnerGood)
                    ok = force(a);
            }
        }
    }
    if (ok) {
        bool negPT = forcedInFill ? m.isNegativePT(a) : (f & fNegPT) != 0;
        if (negPT && binaries[a] >= threshold) {
            made |= fRan | fRanNeg;
            if (!offer(a, 2, kFalse, kMustBeTrue, looks))
                ok = force(a);
            else
                made |= fEntry2;
        }
    }

    if (candidate != partnerOf[a]) {
        partnerOf[a] = candidate;
        if (candidate != kNone)
            readerHead[candidate] = link(readerHead[candidate], a, 0);
    }
    setMark(a, a, runsPos);
    if (oldPartner != partner && oldPartner != kNone)
        setMark(oldPartner, a, false);
    if (partner != kNone)
        setMark(partner, a, true);

    lookaheads = lookaheads - stepLooks[a] + looks;
    stepLooks[a] = uint8_t(looks);
    running = running - uint64_t((f & fRan) != 0) + uint64_t((made & fRan) != 0);
    f &= uint16_t(~(kEntries | fRan | fRanNeg));
    flags[a] = uint16_t(f | made);
    if (!ok)
        inconsistent = true;
    return ok;
}

void Table::memoCounters(uint32_t memo, HeuristicCounters& c) const { fromInts(memos[memo].c, c); }

void Table::setKey(unsigned a, unsigned slot, uint32_t first, uint32_t second) {
    // slots 0 and 1 together, slot 2 (a negative literal) on its own
    std::vector<uint32_t>& base = slot == 2 ? keyBaseNeg : keyBase;
    if (base[a] == kNone) {
        base[a] = uint32_t(keys.size());
        keys.resize(keys.size() + (slot == 2 ? 1 : 2) * size_t(slotStride()));
    }
    int* out = &keys[slotOffset(a, slot)];
    memoCounters(first, scratch.counters);
    scratch.hasComplement = second != kNone;
    if (second != kNone)
        memoCounters(second, scratch.complement);
    m.comparator.sequenceKey(scratch, scratch.hasComplement, out);
    // what the search reads of the entry besides its literal
    out[keyLength] = !(m.options.canChooseComplementaryPT && scratch.hasComplement) ||
                     m.comparator(scratch.counters, scratch.complement);
}

// ---------------------------------------------------------------------------
// The tournament tree and the cache
// ---------------------------------------------------------------------------

// x is before y in the cache: better by the key, or as good and later.
bool Table::better(uint32_t x, uint32_t y) const {
    if (y == kNone)
        return x != kNone;
    if (x == kNone)
        return false;
    const int* kx = slotData(x >> 2, x & 3);
    const int* ky = slotData(y >> 2, y & 3);
    for (unsigned i = 0; i < keyLength; ++i)
        if (kx[i] != ky[i])
            return kx[i] > ky[i];
    return x > y;
}

// Entries are coded atom * 4 + slot: slot 0 the positive literal, 1 the
// partner, 2 the negative literal; the code order is the walk's order.
uint32_t Table::bestOf(unsigned a) const {
    uint16_t f = flags[a];
    uint32_t best = kNone;
    uint32_t code = uint32_t(a) << 2;
    if (f & fEntry0)
        best = code;
    if ((f & fEntry1) && better(code | 1, best))
        best = code | 1;
    if ((f & fEntry2) && better(code | 2, best))
        best = code | 2;
    return best;
}

void Table::updateLeaf(unsigned a) {
    size_t i = leaves + a;
    tree[i] = bestOf(a);
    for (i /= 2; i >= 1; i /= 2) {
        uint32_t l = tree[2 * i], r = tree[2 * i + 1];
        tree[i] = better(l, r) ? l : r;
    }
}

void Table::rebuildTree() {
    for (unsigned a = 0; a < n; ++a)
        tree[leaves + a] = bestOf(a);
    for (size_t i = leaves; i-- > 1;) {
        uint32_t l = tree[2 * i], r = tree[2 * i + 1];
        tree[i] = better(l, r) ? l : r;
    }
}

bool Table::treeHolds() const {
    for (size_t a = 0; a < leaves; ++a) {
        if (a < n && (flags[a] & (fDirty | fQueued)))
            return false;
        if (tree[leaves + a] != (a < n ? bestOf(unsigned(a)) : kNone))
            return false;
    }
    for (size_t i = 1; i < leaves; ++i)
        if (tree[i] != (better(tree[2 * i], tree[2 * i + 1]) ? tree[2 * i] : tree[2 * i + 1]))
            return false;
    return true;
}

// The best cacheSize entries, best first: a best-first walk of the tree.
void Table::extract(size_t want, std::vector<LevelCandidate>& out) {
    auto worse = [&](const Open& x, const Open& y) { return better(y.entry, x.entry); };
    auto push = [&](Open o) {
        open.push_back(o);
        std::push_heap(open.begin(), open.end(), worse);
    };
    open.clear();
    size_t made = 0;
    if (tree[1] != kNone)
        push(Open{tree[1], 1});
    while (!open.empty() && made < want) {
        std::pop_heap(open.begin(), open.end(), worse);
        Open o = open.back();
        open.pop_back();
        if (o.node == 0) {
            unsigned a = o.entry >> 2, slot = o.entry & 3;
            uint32_t atom = slot == 1 ? partnerOf[a] : a;
            out.push_back(LevelCandidate{atom, slot == 2, slotData(a, slot)[keyLength] != 0});
            ++made;
        } else if (o.node >= leaves) {
            unsigned a = unsigned(o.node - leaves);
            uint16_t f = flags[a];
            uint32_t code = uint32_t(a) << 2;
            if (f & fEntry0)
                push(Open{code, 0});
            if (f & fEntry1)
                push(Open{code | 1, 0});
            if (f & fEntry2)
                push(Open{code | 2, 0});
        } else {
            for (size_t c = 2 * o.node; c <= 2 * o.node + 1; ++c)
                if (tree[c] != kNone)
                    push(Open{tree[c], c});
        }
    }
}

}  // namespace velmor::generator
