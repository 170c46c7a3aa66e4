// The parts of the program model the reader builds on, in one include.
#ifndef VELMOR_LANGUAGE_MODEL_H
#define VELMOR_LANGUAGE_MODEL_H

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/atomset.h"
#include "core/conjunction.h"
#include "core/literal.h"
#include "core/rule.h"
#include "core/term.h"

#endif
