// The diagnosis front-end's entry points.  The readers of hypotheses and
// observations and the rewriting into diagnosis programs are not part of
// this build yet: reading such a file is reported as an error of that file,
// so the run stops after reading with exit code 1.
#include "frontends/diagnosis/diag.h"

#include <iostream>

#include "core/options.h"
#include "language/parser.h"

bool diagParseLiterals = false;
FILE* diagyyin = nullptr;
std::vector<WEIGHTEDATOM> diagH;
std::vector<TLITERAL<ATOM> > diagO;

int diagyyparse() {
    yyerror("diagnosis input is not supported by this build");
    ++parser_errors;
    return 1;
}

void CreateDiagnosis(std::vector<TRULE<ATOM, TLITERAL<ATOM> > >&, std::vector<WEIGHTEDATOM>&,
                     std::vector<TLITERAL<ATOM> >&) {}

bool DiagCallback(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const*) { return true; }
