// The parts of the program model the reader builds on, in one include.
#pragma once

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/atomset.h"
#include "core/conjunction.h"
#include "core/literal.h"
#include "core/rule.h"
#include "core/term.h"
