// Fuzz target of the SQL front-end: every input is read as one ".sql"
// file and translated.  The front-end's user errors end the process with
// exit codes 1, 2, 3, 4, 8 and 9; such an exit is taken back with a long
// jump so that fuzzing goes on.  Any other exit, a crash or a sanitizer
// report is a finding.
//
// Build (after `ninja -C build-sql velmor_frontends` generated the
// grammars and scanners into build-sql/gen):
//   b=build-sql; clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -fno-sanitize-recover=undefined -Isrc -I$b/gen -Wno-everything \
//     src/core/*.cpp src/database/*.cpp src/language/*.cpp \
//     $b/gen/language/grammar.tab.cpp $b/gen/language/scanner.lex.cpp \
//     src/frontends/sql/sql_translate.cpp src/frontends/sql/sql_reader.cpp \
//     $b/gen/frontends/sql/sql.tab.cpp $b/gen/frontends/sql/sql_scanner.lex.cpp \
//     tests/fuzz/fuzz_sql.cpp -Wl,--wrap=exit -lodbc -o $b/fuzz_sql
//   mkdir -p /tmp/sqlcorpus && cp tests/e2e/cases/sql/*.sql /tmp/sqlcorpus/
//   ASAN_OPTIONS=detect_leaks=0 $b/fuzz_sql -max_len=4096 -timeout=10 /tmp/sqlcorpus
// Leak detection is off because a taken-back exit leaves the parse half done.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/end_of_run.h"
#include "core/state.h"
#include "frontends/sql/sql_frontend.h"
#include "frontends/sql/sql_translate.h"
#include "../support/program_reset.h"

namespace {
std::jmp_buf back;
bool inside = false;

bool IsUserError(int code) {
    return code == 1 || code == 2 || code == 3 || code == 4 || code == 8 || code == 9;
}
}  // namespace

extern "C" void __real_exit(int code);
extern "C" void __wrap_exit(int code) {
    if (inside && IsUserError(code)) std::longjmp(back, 1);
    if (inside) std::abort();
    __real_exit(code);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProgram("fuzz.sql");
    velmor::sql::SqlTranslator().reset();
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "r");
    if (file == nullptr) return 0;
    if (size == 0) std::fgetc(file);
    sqlyyin = file;
    inside = true;
    if (setjmp(back) == 0) sqlyyparse();
    inside = false;
    std::fclose(file);
    return 0;
}
