// Fuzz target of the SQL front-end: every input is read as one ".sql"
// file and translated.  The front-end's user errors stop the run with
// exit codes 1, 2, 3, 4, 8 and 9; such a stop is caught so that fuzzing
// goes on.  Any other stop or exit, a crash or a sanitizer report is a
// finding.
//
// Built by a build configured with -DVELMOR_FUZZ=ON (see README.md).
// Leak detection is off because a caught stop leaves the parse half done.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/end_of_run.h"
#include "core/state.h"
#include "frontends/sql/sql_frontend.h"
#include "frontends/sql/sql_translate.h"
#include "language/parser.h"
#include "../support/test_program.h"
#include "exit_guard.h"

using namespace velmor;

namespace {

bool IsUserError(int code) {
    return code == 1 || code == 2 || code == 3 || code == 4 || code == 8 || code == 9;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProgram("fuzz.sql");
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "r");
    if (file == nullptr)
        return 0;
    if (size == 0)
        std::fgetc(file);
    velmor::sql::Translator translator;
    fuzz::inside = true;
    try {
        velmor::sql::ReadSqlFile(file, TestProgram(), TestStatus(), translator);
    } catch (const RunStopped& stop) {
        if (!IsUserError(stop.code))
            std::abort();
    }
    fuzz::inside = false;
    std::fclose(file);
    return 0;
}
