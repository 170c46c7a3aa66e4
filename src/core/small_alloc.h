// The program's allocator for small blocks (global operator new/delete).
//
// How it works: the grounder and the search make millions of blocks of a few
// dozen bytes each (an atom's argument vector and its terms, the nodes of
// the ordered atom sets) and keep most of them to the end of the run; the
// general-purpose allocator spends a header per block and a search of its
// bins on each. Here a request of at most kMaxSmall bytes is rounded up to a
// class size (8, 16, 24, then multiples of 16 up to 128, then 256 and 512;
// the classes of 8 and 24 bytes hold the most common blocks, the vector
// object of an atom's arguments and a one-term argument array) and served from
// that class: every class owns a contiguous stretch of one virtual region
// reserved once (the kernel backs it only where touched, with large pages
// past the first 2 MiB of each stretch), carved from the front in chunks,
// and a freed block goes on a free list of its class, from which the next
// request of that class is served first. A thread keeps its own free lists and its own current chunk
// (a chunk is claimed with one atomic step), so threads never share a list;
// a block freed by another thread than the one that made it simply joins
// the freeing thread's list. Larger requests, requests once a class's
// stretch is used up, and every request when the region cannot be reserved
// (or under a sanitizer, which has its own allocator) go to malloc; a block
// of several MiB from there gets large pages for its aligned part. The class
// of a block is told by its address alone, so unsized and sized deletes are
// the same.
//
// Memory of the region is reused by its class; trim() gives back to the
// system the chunks of which every block is free (blocks of one phase of a
// run, such as grounding's copies of atoms, that the next phase never asks
// for again) and drops their blocks from the free lists, so they are never
// handed out again. Blocks of at least kMallocMapped bytes from malloc get
// a mapping of their own: a freed one goes back to the system at once
// instead of staying in malloc's heap for later requests.
//
// Invariants: blocks are 16-byte aligned, but those of the classes of 8
// and 24 bytes, which are 8-byte aligned (no object of at most 8 or of 17
// to 24 bytes needs more: an object's size is a multiple of its alignment); a block inside the region belongs
// to exactly one class (its address's stretch) and is never handed to
// free(); a chunk given back is never carved or handed out again.
#pragma once

#include <cstddef>

namespace velmor {

namespace smallalloc {

// Classes 8, 16, 24, 32, 48, ..., 128 bytes, then 256 and 512 (the blocks
// of the deques that hold atoms).
constexpr std::size_t kGrain = 16;
constexpr std::size_t kFineClasses = 10;  // 8 to 128 bytes
constexpr std::size_t kClasses = kFineClasses + 2;
constexpr std::size_t kMaxSmall = 512;

constexpr std::size_t classSize(std::size_t c) {
    return c < 4              ? (c + 1) * 8
           : c < kFineClasses ? (c - 1) * kGrain
                              : (kGrain * 8) << (c - kFineClasses + 1);
}
constexpr std::size_t classOf(std::size_t n) {
    return n <= 32    ? (n == 0 ? 0 : (n - 1) / 8)
           : n <= 128 ? 3 + (n - 17) / kGrain
           : n <= 256 ? kFineClasses
                      : kFineClasses + 1;
}
static_assert(classSize(kClasses - 1) == kMaxSmall, "the largest class serves kMaxSmall");
static_assert(classOf(8) == 0 && classOf(24) == 2 && classSize(classOf(33)) == 48 &&
                  classSize(classOf(128)) == 128 && classSize(classOf(129)) == 256,
              "the classes follow one another without a gap");

// The region is in use (false under a sanitizer or when reserving failed).
bool active();
// The block lies in the region (it came from a size class).
bool owns(const void* p);
// The block size of the class serving `p` (0 when not from the region).
std::size_t blockSize(const void* p);
// Gives back every chunk whose blocks are all on the calling thread's free
// lists; returns the number of bytes given back.
std::size_t trim();

constexpr std::size_t kMallocMapped = std::size_t(4) << 20;

}  // namespace smallalloc

}  // namespace velmor
