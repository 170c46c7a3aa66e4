// Settings of the database-backed evaluation.
//
// How it works: the driver fills one record from the command line and
// hands it to Solver::DBGround, which keeps a copy for the evaluation and
// for the answer it hands back (the tables it shows, the -instantiate
// listing). Nothing in the evaluation reads the command line's options
// itself.
#pragma once

#include <set>
#include <string>

#include "analysis/rewriting.h"
#include "core/options.h"

namespace velmor::dbeval {

struct DBEvalSettings {
    // The front-end of the run: it tells which constraints a ground query
    // became (one of the whole query under cautious reasoning, one per
    // literal otherwise), which the evaluation checks apart from the
    // program's own (constraintsGround). The driver prints the verdicts.
    Frontend frontend = Frontend::kNone;
    // Recursive components are evaluated semi-naively (false under -Naive).
    bool semiNaive = true;
    // The facts are listed with the answer set (-facts, -nofacts).
    bool printFacts = true;
    // The predicates the listing shows (-filter=, -pfilter=); both empty:
    // every predicate.
    std::set<std::string> filter;
    std::set<std::string> positiveFilter;
    // The rewriting settings of the run. The database mode leaves the
    // bodies that the projection rewriting would change as they are; a
    // message that shows a rule as memory's grounder holds it makes the
    // projection from these.
    analysis::RewritingSettings rewriting;
    // The grounder's body ordering (-OGo: 0 the written order, 1 by size,
    // 2 by size and selectivity), which decides where memory stops a rule:
    // the aggregates it meets first filter the values another one assigns.
    int groundingReorder = 2;
    // How long a run waits, in seconds, for another run in the same
    // working database to let go of it (SQLite) or of its registry
    // (-DBWait=).
    int waitSeconds = 60;
};

}  // namespace velmor::dbeval
