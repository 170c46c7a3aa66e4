#include "language/token_text.h"

#include <cstring>
#include <memory>
#include <vector>

namespace velmor {
namespace language {
namespace {

constexpr std::size_t kChunkSize = 1 << 16;

struct Chunk {
    std::unique_ptr<char[]> data;
    std::size_t size;
};

struct Pool {
    std::vector<Chunk> chunks;
    std::size_t current = 0;  // chunk being filled
    std::size_t used = 0;     // bytes used in it

    char* allocate(std::size_t n) {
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
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

char* StoreTokenText(const char* text, std::size_t length) {
    char* p = ThePool().allocate(length + 1);
    std::memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

char* ReleaseTokenTexts(const char* keep) {
    Pool& pool = ThePool();
    std::size_t n = keep ? std::strlen(keep) + 1 : 0;
    pool.current = 0;
    pool.used = 0;
    if (!keep)
        return nullptr;
    // The kept text fits the chunk it lies in, so the allocation below never
    // replaces that chunk; it may overlap the new place in chunk 0.
    char* p = pool.allocate(n);
    std::memmove(p, keep, n);
    return p;
}

}  // namespace language
}  // namespace velmor
