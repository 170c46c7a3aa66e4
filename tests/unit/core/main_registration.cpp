// Globals of this file use the program state during static initialisation,
// as the driver's start-up does: the built-ins are registered before any test
// interns a predicate (so their indexes are the BUILTIN values), and a fact
// is filed into EDB before main runs.
#include "core/state.h"
#include "core/term.h"

namespace {
struct EarlyUse {
    EarlyUse() {
        registerBuiltins();
        std::vector<TERM> args{TERM("early_a")};
        EDB.add(ATOM("early_fact", &args));
    }
} earlyUse;
}  // namespace
