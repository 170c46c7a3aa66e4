// The built-ins are registered before any test interns a predicate, as the
// driver does at start-up, so predicate indexes 0..9 are the BUILTIN values.
#include "core/term.h"

namespace {
struct RegisterBuiltinsFirst {
    RegisterBuiltinsFirst() { registerBuiltins(); }
} registerBuiltinsFirst;
}  // namespace
