// Fuzz target of the directives-file reader of the database-support mode:
// every input is read as one ".typ" file into a fresh directives record,
// with the consistency checks that run as each directive is stored.  The
// reader reports and counts every error of the file and goes on to its end,
// so no input stops the run: any stop or exit, a crash or a sanitizer
// report is a finding.
//
// Built by a build configured with -DVELMOR_FUZZ=ON (see README.md).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/end_of_run.h"
#include "core/options.h"
#include "database/directives.h"
#include "exit_guard.h"

using namespace velmor;
using velmor::database::AuxiliaryDirective;
using velmor::database::readDirectivesFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "r");
    if (file == nullptr)
        return 0;
    if (size == 0)
        std::fgetc(file);
    fuzz::inside = true;
    try {
        ReadStatus status;
        AuxiliaryDirective directives;
        readDirectivesFile(file, "fuzz.typ", status, directives);
    } catch (const RunStopped&) {
        std::abort();
    }
    fuzz::inside = false;
    std::fclose(file);
    return 0;
}
