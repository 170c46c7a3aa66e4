// Times reading one program file into a program (no grounding).
// Usage: read_bench FILE
#include <chrono>
#include <cstdio>

#include "core/program.h"
#include "core/read_status.h"
#include "core/state.h"
#include "language/parser.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    // Registering the built-ins and adding the default object happen before the clock starts, so
    // the printed time covers ParseFile alone.
    velmor::registerBuiltins();
    velmor::Program program;
    program.addDefaultObject();
    // A file that cannot be opened ends the run with code 2, like a missing argument; errors
    // counted during reading are printed and still end with 0.
    FILE* f = std::fopen(argv[1], "r");
    if (!f)
        return 2;
    velmor::ReadStatus status;
    status.file = argv[1];
    status.line = 1;
    auto start = std::chrono::steady_clock::now();
    velmor::language::ParseFile(f, program, status);
    auto end = std::chrono::steady_clock::now();
    std::fclose(f);
    std::printf("read %zu facts, %zu rules, %d errors in %.3f s\n", program.facts.count(),
                program.rules.size(), status.errors,
                std::chrono::duration<double>(end - start).count());
    return 0;
}
