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

#include "core/exit.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"

namespace {
std::jmp_buf back;
bool inside = false;

void ResetProgram() {
    static bool started = false;
    if (!started) {
        registerBuiltins();
        ObjectIDs.emplace_back(TERM("#defaultobject"), nullptr, &EDB, &IDB, nullptr);
        started = true;
    }
    for (unsigned p = BUILTIN_COUNT; p < ATOM::Predicates.kinds.size(); ++p)
        if (ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_EDB ||
            ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_IDB)
            ATOM::Predicates.kinds[p] = PREDICATE_NAMES::PRED_UNDEF;
    EDB.clear();
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    delete Query;
    Query = nullptr;
    ObjectIDs.resize(1);
    CurrentOID = 0;
    MaxInteger = -1;
    MaxIntegerSeen = -1;
    parser_errors = 0;
    parser_line = 1;
    parser_file = "fuzz.dl";
    velmor::language::ResetStatementState();
    velmor::language::Reader().weakConstraintFormat = 0;
}
}  // namespace

extern "C" void __real_exit(int code);
extern "C" void __wrap_exit(int code) {
    if (inside && code == 1) std::longjmp(back, 1);
    if (inside) std::abort();  // internal error (99) or scanner fatal error (2)
    __real_exit(code);
}

void SafeExit(int code) { std::exit(code); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProgram();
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
