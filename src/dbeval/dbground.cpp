// Entry point of the database-backed evaluation. The evaluation itself
// (upload, component-wise evaluation, unsolved remainder) is not built yet:
// a run in database-support mode stops here with a clear message.
#include <cstdlib>
#include <iostream>

#include "core/end_of_run.h"
#include "dbeval/solver.h"

void Solver::DBGround(DEPGRAPH<ATOM> &, VATOMSET *, std::vector<TWEAKCONSTRAINT<TLITERAL<ATOM>>> &, bool,
                      bool isGround) {
    queryIsGround = isGround;
    std::cerr << "Database-backed evaluation is not available in this build." << std::endl;
    DirectExit(1);
}
