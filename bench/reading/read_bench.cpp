// Times reading one program file into the global program (no grounding).
// Usage: read_bench FILE
#include <chrono>
#include <cstdio>

#include "core/state.h"
#include "language/parser.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    registerBuiltins();
    ObjectIDs.emplace_back(TERM("#defaultobject"), nullptr, &EDB, &IDB, nullptr);
    FILE* f = std::fopen(argv[1], "r");
    if (!f) return 2;
    ParserStateInternal = false;
    parser_file = argv[1];
    parser_line = 1;
    auto start = std::chrono::steady_clock::now();
    ParseFile(f);
    auto end = std::chrono::steady_clock::now();
    std::fclose(f);
    std::printf("read %zu facts, %zu rules, %d errors in %.3f s\n", EDB.count(), IDB.size(), parser_errors,
                std::chrono::duration<double>(end - start).count());
    return 0;
}
