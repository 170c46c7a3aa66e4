// Globals of this file use the interning tables during static
// initialisation, as the driver's start-up does: the built-ins are
// registered before any test interns a predicate (so their indexes are the
// BUILTIN values), and an atom is interned before main runs.
#include "core/atom.h"
#include "core/state.h"
#include "core/term.h"

using namespace velmor;

namespace {
struct EarlyUse {
    EarlyUse() {
        registerBuiltins();
        std::vector<TERM> args{TERM("early_a")};
        const ATOM early("early_fact", &args);
        (void)early;
    }
} earlyUse;
}  // namespace
