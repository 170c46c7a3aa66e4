// Fuzz target of the rule-language reader: every input is read as a
// program file.  A run that ends the process the way a user error does
// (exit code 1: arity clash, malformed list tail) is taken back with a long
// jump so that fuzzing goes on; any other exit code, a crash or a sanitizer
// report is a finding.
#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/end_of_run.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "../support/program_reset.h"

namespace {
std::jmp_buf back;
bool inside = false;

void ResetFuzzProgram() {
    ResetProgram("fuzz.dl");
    velmor::language::Reader().weakConstraintFormat = 0;
}
}  // namespace

extern "C" void __real_exit(int code);
extern "C" void __wrap_exit(int code) {
    if (inside && code == 1) std::longjmp(back, 1);
    if (inside) std::abort();  // internal error (99) or scanner fatal error (2)
    __real_exit(code);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetFuzzProgram();
    // The first byte picks the way in: bit 0 reads generated text (where
    // "$" names pass), bit 1 reads through a file buffer, which is refilled
    // in pieces, instead of a string buffer.
    ParserStateInternal = size > 0 && (data[0] & 1);
    bool asFile = size > 0 && (data[0] & 2);
    std::string text(reinterpret_cast<const char*>(data), size);
    inside = true;
    if (setjmp(back) == 0) {
        if (asFile) {
            FILE* f = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "r");
            if (f) {
                ParseFile(f);
                std::fclose(f);
            }
        } else {
            ParseString(text);
        }
    } else {
        ResetScanner();
    }
    inside = false;
    return 0;
}
