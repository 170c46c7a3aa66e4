#include "dbeval/solver.h"

#include "core/state.h"

namespace velmor::dbeval {

Solver::Solver()
    : connection(std::make_unique<WorkingDatabase>()),
      // The generator's statements take the working database's door.
      generator(
          std::make_unique<SqlStatementGenerator>(tables, &exitStatements, &recursiveStatements,
                                                  static_cast<SqlCatalog*>(connection.get()))) {
    connection->useNames(generator.get());
    connection->onSignal([this] { cleanDB(); });
}

// The working database was cleaned up where the run ended (DBGround, or the
// end of run under the guard of the pipeline). The evaluation releases the
// connection and the generator when it ends; when it never ran, they go
// with the engine, the generator before the connection it uses.
Solver::~Solver() = default;

Solver& theSolver() {
    programState();  // the program state first, so it outlives the engine
    static Solver engine;
    return engine;
}

}  // namespace velmor::dbeval
