// The planning front-end's entry points.  The reader of planning problems
// and their translation are not part of this build yet: reading a ".plan"
// file is reported as an error of that file, so the run stops after reading
// with exit code 1.
#include "frontends/planning/plan.h"

#include "core/options.h"
#include "language/parser.h"

FILE* planyyin = nullptr;

int planyyparse() {
    yyerror("planning input is not supported by this build");
    ++parser_errors;
    return 1;
}

void PlanCallbackAfterParsing() {}
void PlanCallbackAfterGrounding() {}
bool PlanCallback(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const*) { return true; }
bool PlanCallbackCheck(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const*) { return true; }
