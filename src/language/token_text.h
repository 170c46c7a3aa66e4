// Token-text pool of the rule-language scanner.
//
// How it works: identifier, number and "#" name texts are copied into large
// chunks that are reused from one statement to the next, so reading a
// program allocates nothing per token.  The grammar calls
// ReleaseTokenTexts at every statement boundary; the text of a lookahead
// token already read at that moment is carried over to the front of the
// pool so that it stays valid.
//
// Invariants:
//  - a stored text is NUL-terminated and stays valid until the next
//    ReleaseTokenTexts that does not keep it;
//  - chunks are never freed while the program runs, only rewound.
#pragma once

#include <cstddef>

namespace velmor {
namespace language {

// Copies length bytes of text into the pool and returns the NUL-terminated
// copy.  Writable: the directive actions strip quotes in place.
char* StoreTokenText(const char* text, std::size_t length);

// Rewinds the pool.  When keep is not null it must be a text handed out by
// StoreTokenText; it is moved to the front and its new address returned.
char* ReleaseTokenTexts(const char* keep);

}  // namespace language
}  // namespace velmor
