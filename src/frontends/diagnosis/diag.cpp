// The diagnosis front-end's shared lists and settings.  The reader is diag.y and
// diag_scanner.l (with diag_reader.cpp), the rewriting diag_rewrite.cpp and
// diag_minimal.cpp, the output diag_output.cpp.
#include "frontends/diagnosis/diag.h"
#include "frontends/diagnosis/diag_rewrite.h"

namespace velmor::diagnosis {

namespace {
DiagnosisSettings diagSettings;
}  // namespace

bool diagParseLiterals = false;
std::vector<WEIGHTEDATOM> diagH;
std::vector<TLITERAL<ATOM> > diagO;
bool diagSubsetCheck = false;

void Configure(const DiagnosisSettings& settings) { diagSettings = settings; }

const DiagnosisSettings& Settings() { return diagSettings; }

}  // namespace velmor::diagnosis
