// Settings of the planning front-end.
//
// How it works: the driver fills one PlanningSettings from the command line
// into the front-end's state record (PlanningState::settings,
// plan_records.h) before any ".plan" file is read; reading and the
// after-parsing hook complete it there: a "securePlan" section asks for
// secure plans, "noConcurrency" bounds the actions per step, and the plan
// length of the goal query is taken when the command line gives none.
//
// Invariants: a check method is stored as its number minus 1; -1 means
// "not chosen" for the sound and complete checks and "not given" for the
// plan length.
#pragma once

#include "generator/generate.h"

namespace velmor::planning {

struct PlanningSettings {
    // The action language C (-FPc) instead of K.
    bool languageC = false;
    // Mode bits: 4 interactive, 2 optimistic batch, 1 secure batch.
    int mode = 0;
    // -FPcheck: the secure-check method.
    int check = 0;
    // -FPsoundcheck: a sound secure-check method, -1 none.
    int soundCheck = -1;
    // -FPcompletecheck: a complete secure-check method, -1 none.
    int completeCheck = -1;
    // -planlength: the plan length, -1 when not given.
    int maxPlanLength = -1;
    // -planminactions / -planmaxactions: actions per step, 0 no bound.
    int minActions = 0;
    int maxActions = 0;
    // -plancache: plans kept per secure-check cache.
    int cacheSize = 10000;
    // -silent: no empty line between two plans.
    bool silent = false;
    // The search options of the command line, for the searches of the
    // secure checks.
    velmor::generator::SearchOptions search;
};

}  // namespace velmor::planning
