/*
 * Holds the reader's one shared state, numbers variables by name and clears what belongs to a
 * single statement.
 */
#include "language/reader_state.h"

#include "language/parser.h"

namespace velmor {
namespace language {

// Numbers count up from 0 and a known name keeps its own: X, Y, X gives 0, 1, 0.
unsigned LOCAL_VARIABLES::record(const std::string& name) {
    auto it = names.find(name);
    if (it != names.end())
        return it->second;
    names.emplace(name, count);
    return count++;
}

ReaderState& Reader() {
    static ReaderState* state = new ReaderState();  // lives for the whole run
    return *state;
}

void ResetStatementState() {
    ReaderState& r = Reader();
    r.localVariables.reset();
    r.xTermTable.clear();
    r.hasListTerm = false;
    r.constructingLiterals.clear();
    // The separator is set back along with the literals, as in AddDeferred.
    r.deferred.clear();
    r.deferred.separator = 0;
    r.openList = false;
    r.paramsCurrentPack.clear();
    r.hasParamsCurrentPack = false;
}

void SetReaderSettings(const ReaderSettings& settings) {
    velmor::language::Reader().settings = settings;
}

}  // namespace language
}  // namespace velmor
