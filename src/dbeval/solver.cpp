#include "dbeval/solver.h"

#include "core/state.h"

Solver::Solver() : connection(new DBManager()) {
    generator = new SqlStatementGenerator(&exitStatements, &recursiveStatements, connection);
}

Solver::~Solver() {
    // The working database was cleaned up where the run ended (DBGround, or
    // the end of run under the guard of the pipeline).
    delete[] resultBuffer;
    resultBuffer = nullptr;
    // The evaluation releases the connection and the generator when it ends;
    // when it never ran they are still here.
    delete generator;
    generator = nullptr;
    delete connection;
    connection = nullptr;
}

Solver &theSolver() {
    programState();     // the program state first, so it outlives the engine
    directivesStore();  // and the directives store with its defaults
    static Solver engine;
    return engine;
}
