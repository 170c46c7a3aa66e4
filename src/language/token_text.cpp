#include "language/token_text.h"

#include <cstring>

namespace velmor {
namespace language {
namespace {

constexpr std::size_t kChunkSize = 1 << 16;

}  // namespace

char* TokenTexts::allocate(std::size_t n) {
    while (true) {
        if (current < chunks.size()) {
            Chunk& c = chunks[current];
            if (c.size - used >= n) {
                char* p = c.data.get() + used;
                used += n;
                return p;
            }
            if (used == 0 && c.size < n) {
                // a text larger than any chunk: give this slot a chunk of its own size
                c.data.reset(new char[n]);
                c.size = n;
                continue;
            }
            ++current;
            used = 0;
            continue;
        }
        std::size_t size = n > kChunkSize ? n : kChunkSize;
        chunks.push_back(Chunk{std::unique_ptr<char[]>(new char[size]), size});
    }
}

char* TokenTexts::store(const char* text, std::size_t length) {
    char* p = allocate(length + 1);
    std::memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

char* TokenTexts::release(const char* keep) {
    std::size_t n = keep ? std::strlen(keep) + 1 : 0;
    current = 0;
    used = 0;
    if (!keep)
        return nullptr;
    // The kept text fits the chunk it lies in, so the allocation below never
    // replaces that chunk; it may overlap the new place in chunk 0.
    char* p = allocate(n);
    std::memmove(p, keep, n);
    return p;
}

}  // namespace language
}  // namespace velmor
