// Fuzz target of the rule-language reader: every input is read as a
// program file.  A stop of the run the way a user error stops it (exit
// code 1: arity clash, malformed list tail) is caught so that fuzzing goes
// on; any other stop or exit code, a crash or a sanitizer report is a
// finding.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/end_of_run.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "../support/test_program.h"
#include "exit_guard.h"

using namespace velmor;
using velmor::language::ParseFile;

namespace {

void ResetFuzzProgram() {
    ResetProgram("fuzz.dl");
    velmor::language::Reader().weakConstraintFormat = 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetFuzzProgram();
    // The first byte picks the way in: bit 0 reads generated text (where
    // "$" names pass), bit 1 reads through a file buffer, which is refilled
    // in pieces, instead of a string buffer.
    if (size > 0 && (data[0] & 1))
        TestStatus().file = nullptr;
    bool asFile = size > 0 && (data[0] & 2);
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::inside = true;
    FILE* f = asFile ? fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "r")
                     : nullptr;
    try {
        if (f)
            ParseFile(f, TestProgram(), TestStatus());
        else if (!asFile)
            ReadText(text);
    } catch (const RunStopped& stop) {
        if (stop.code != 1)
            std::abort();  // a scanner's fatal error (2)
    }
    if (f)
        std::fclose(f);
    fuzz::inside = false;
    return 0;
}
