// The program's allocator for small blocks (global operator new/delete).
//
// How it works: the grounder and the search make millions of blocks of a few
// dozen bytes each (an atom's argument vector and its terms, the nodes of
// the ordered atom sets) and keep most of them to the end of the run; the
// general-purpose allocator spends a header per block and a search of its
// bins on each. Here a request of at most kMaxSmall bytes is rounded up to a
// multiple of 16 and served from the size class of that size: every class
// owns a contiguous stretch of one virtual region reserved once (the kernel
// backs pages only when touched), carved from the front in chunks, and a
// freed block goes on a free list of its class, from which the next request
// of that class is served first. A thread keeps its own free lists and its
// own current chunk (a chunk is claimed with one atomic step), so threads
// never share a list; a block freed by another thread than the one that made
// it simply joins the freeing thread's list. Larger requests, requests once
// a class's stretch is used up, and every request when the region cannot be
// reserved (or under a sanitizer, which has its own allocator) go to malloc.
// The class of a block is told by its address alone, so unsized and sized
// deletes are the same.
//
// Invariants: blocks are 16-byte aligned; a block inside the region belongs
// to exactly one class (its address's stretch) and is never handed to
// free(); memory of the region is reused by its class, never returned.
#pragma once

#include <cstddef>

namespace smallalloc {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 8;
constexpr std::size_t kMaxSmall = kGrain * kClasses;

// The region is in use (false under a sanitizer or when reserving failed).
bool active();
// The block lies in the region (it came from a size class).
bool owns(const void *p);
// The block size of the class serving `p` (0 when not from the region).
std::size_t blockSize(const void *p);

}  // namespace smallalloc
