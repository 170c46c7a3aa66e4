// The whole program model in one include: terms, atoms, literals, rules,
// atom sets, interpretations, aggregates, costs, timers, text forms and the
// interning tables, the program record and the reading status.
#pragma once

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/atomset.h"
#include "core/conjunction.h"
#include "core/cost.h"
#include "core/end_of_run.h"
#include "core/internal_error.h"
#include "core/interpret.h"
#include "core/literal.h"
#include "core/names.h"
#include "core/object.h"
#include "core/options.h"
#include "core/print.h"
#include "core/program.h"
#include "core/read_status.h"
#include "core/rule.h"
#include "core/state.h"
#include "core/term.h"
#include "core/timer.h"
#include "core/weighted_atom.h"

namespace velmor {}  // namespace velmor
