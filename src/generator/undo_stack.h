// Undo stacks and event queues of the model generator.
//
// How it works: every change of a counter during the search first saves the
// counter's address and old value on a STACK.  The stack records the
// decision level of its newest entries; pushing at a deeper level first
// opens every level in between, noting where each one's entries start (a
// separate list, so that a level without entries costs one position, not
// an entry).  Undoing a level pops back to its start, writing the old
// values back in reverse order.  A QUEUE is a first-in first-out list of
// (truth value, atom) events; it reuses its storage and never shrinks.
// Both only ever grow their storage, so a long search stops allocating once
// the deepest level has been seen.
//
// A loop that sets one flag per item may reserve room once and save each
// flag with saveIf, which keeps the entry only when the flag changes.
//
// Invariants: recordedLevel is the deepest open level (-1 when the stack is
// empty); levels 0..recordedLevel are all open, level l owning the entries
// from starts[l] to the next level's start.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/check.h"

namespace velmor::generator {

template <class T>
class STACK {
public:
    struct ELEMENT {
        T* address;
        T old;
    };

    // Saves *address at the given level.  The entry is written field by
    // field into storage that only grows: building a whole ELEMENT first and
    // copying it in stalls on the two narrow stores it was made of, and this
    // runs once per counter change.
    void push(int level, T* address) {
        if (recordedLevel < level)
            pushMarkers(level);
        T old = *address;
        ELEMENT& e = slot();
        e.address = address;
        e.old = old;
    }

    // Room for `count` conditional saves at the given level (see saveIf).
    void prepare(int level, size_t count) {
        if (recordedLevel < level)
            pushMarkers(level);
        if (elements.size() - top < count)
            grow(count);
    }
    // After prepare: saves `old` as the value of *address when `keep` holds.
    // The entry is always written and only kept by moving the top, so a
    // loop of these has no branch on `keep`.
    void saveIf(T* address, T old, bool keep) {
        VELMOR_CHECK(top < elements.size(), "saveIf has the room prepare made");
        ELEMENT& e = elements[top];
        e.address = address;
        e.old = old;
        top += keep;
    }

    // Undoes every level above `level`.
    void popTo(int level) {
        VELMOR_CHECK(levelsHold(), "levels 0..recordedLevel are open, each starting at its marker");
        ELEMENT* base = elements.data();
        while (recordedLevel > level) {
            size_t start = starts.back();
            while (top > start) {
                const ELEMENT& e = base[--top];
                *e.address = e.old;
            }
            starts.pop_back();
            --recordedLevel;
        }
    }

    // Undoes everything.
    void popAll() { popTo(-1); }

    // Forgets everything without restoring.
    void clear() {
        top = 0;
        recordedLevel = -1;
        starts.clear();
    }

    int level() const { return recordedLevel; }
    size_t size() const { return top; }

    // Calls f(address) for each saved entry that popTo(level) would
    // restore, newest first.
    template <class F>
    void forEachAbove(int level, F f) const {
        const ELEMENT* base = elements.data();
        size_t i = top;
        for (int l = recordedLevel; l > level && i > 0; --l)
            while (i > starts[size_t(l)])
                f(base[--i].address);
    }
    // Calls f(address) for each saved entry from position `from` (a value
    // of size()) to the top.
    template <class F>
    void forEachFrom(size_t from, F f) const {
        for (size_t i = from; i < top; ++i)
            f(elements[i].address);
    }

private:
    // The growth and the level markers are out of line: the handlers that
    // save counters inline push, and a call on its usual path would make
    // each of them save registers.
    ELEMENT& slot() {
        if (__builtin_expect(top == elements.size(), 0))
            grow(1);
        return elements[top++];
    }
    [[gnu::noinline, gnu::cold]] void grow(size_t count) {
        while (elements.size() - top < count)
            elements.resize(elements.empty() ? 256 : 2 * elements.size());
    }
    [[gnu::noinline]] void pushMarkers(int level) {
        while (recordedLevel < level) {
            ++recordedLevel;
            starts.push_back(top);
        }
        VELMOR_CHECK(levelsHold(), "levels 0..recordedLevel are open, each starting at its marker");
    }
    // The invariant: one start per open level, the newest at or below top.
    bool levelsHold() const {
        return starts.size() == size_t(recordedLevel) + 1 &&
               (starts.empty() || starts.back() <= top) && top <= elements.size();
    }

    // elements[0, top) are the live entries; the rest is spare storage.
    std::vector<ELEMENT> elements;
    // Where the entries of each open level start.
    std::vector<size_t> starts;
    size_t top = 0;
    int recordedLevel = -1;
};

// First-in first-out list of (truth value, atom index) events.  Like the
// undo stacks, an event is written field by field into grow-only storage:
// copying in a pair built from a byte and a word stalls the store.
class QUEUE {
public:
    void push(unsigned char value, unsigned atom) {
        if (__builtin_expect(full(), 0))
            makeRoom();
        pushWithRoom(value, atom);
    }
    // A push into room made before (makeRoom when full).
    void pushWithRoom(unsigned char value, unsigned atom) {
        VELMOR_CHECK(!full(), "a push without a check finds room");
        std::pair<unsigned char, unsigned>& e = items[tail++];
        e.first = value;
        e.second = atom;
    }
    bool full() const { return tail == items.size(); }
    // Out of line, so that a push on its usual path calls nothing.
    [[gnu::noinline, gnu::cold]] void makeRoom() {
        if (full())
            items.resize(items.empty() ? 256 : 2 * items.size());
    }
    bool empty() const { return head == tail; }
    std::pair<unsigned char, unsigned> pop() {
        VELMOR_CHECK(head < tail, "an event is popped only from a queue holding one");
        std::pair<unsigned char, unsigned> e = items[head++];
        if (head == tail)
            clear();
        return e;
    }
    void clear() {
        head = 0;
        tail = 0;
    }
    size_t size() const { return tail - head; }

private:
    // items[head, tail) wait; the rest is spare storage.
    std::vector<std::pair<unsigned char, unsigned>> items;
    size_t head = 0, tail = 0;
};

// FIFO of component numbers in which a component waits at most once.
class NoDupComponentQueue {
public:
    void create(unsigned components) {
        queued.assign(components, false);
        fifo.clear();
        head = 0;
    }
    bool exists() const { return !queued.empty(); }
    void push(const unsigned& c) {
        if (queued[c])
            return;
        queued[c] = true;
        fifo.push_back(c);
    }
    bool empty() const { return head == fifo.size(); }
    unsigned front() const { return fifo[head]; }
    // Removes the front component and clears its mark.
    void pop() {
        VELMOR_CHECK(head < fifo.size() && queued[fifo[head]],
                     "a waiting component is marked queued");
        queued[fifo[head]] = false;
        if (++head == fifo.size()) {
            fifo.clear();
            head = 0;
        }
    }
    // Clears every mark and empties the FIFO.
    void clear() {
        for (size_t i = head; i < fifo.size(); ++i)
            queued[fifo[i]] = false;
        fifo.clear();
        head = 0;
    }

private:
    std::vector<unsigned> fifo;
    size_t head = 0;
    std::vector<bool> queued;
};

}  // namespace velmor::generator
