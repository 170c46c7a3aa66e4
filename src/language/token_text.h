// Token-text pool of the rule-language scanner.
//
// How it works: identifier, number and "#" name texts are copied into large
// chunks that are reused from one statement to the next, so reading a
// program allocates nothing per token.  Each parse owns one pool (its
// RuleReading, language/parser.h), so a parse started while another one is
// under way leaves that one's texts alone.  The grammar releases the pool
// at every statement boundary; the text of a lookahead token already read
// at that moment is carried over to the front of the pool so that it stays
// valid.
//
// Invariants:
//  - a stored text is NUL-terminated and stays valid until the next
//    release that does not keep it;
//  - chunks are never freed while the pool lives, only rewound.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace velmor {
namespace language {

class TokenTexts {
public:
    // Copies length bytes of text into the pool and returns the
    // NUL-terminated copy.  Writable: the directive actions strip quotes in
    // place.
    char* store(const char* text, std::size_t length);
    // Rewinds the pool.  When keep is not null it must be a text handed out
    // by store; it is moved to the front and its new address returned.
    char* release(const char* keep);

private:
    struct Chunk {
        std::unique_ptr<char[]> data;
        std::size_t size;
    };
    char* allocate(std::size_t n);

    std::vector<Chunk> chunks;
    std::size_t current = 0;  // chunk being filled
    std::size_t used = 0;     // bytes used in it
};

}  // namespace language
}  // namespace velmor
