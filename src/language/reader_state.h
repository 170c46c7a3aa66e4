// Work state of the rule-language reader.
//
// How it works: the grammar's actions share a little state that lives for
// one statement (the variable numbering, the table of list terms) or for
// the run (the counters of generated names, the weak-constraint format,
// the object being read, the reader's settings).
// It is kept here, in one place, behind function-local statics so that it
// exists before any other static initialiser of the reader uses it.
//
// Invariants:
//  - LocalVariables numbers the variables of the statement being read and
//    is reset after every statement (ResetStatementState);
//  - a statement never holds more than kMaxVariables variables when it is
//    filed (the grounder's substitution has that many slots).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/state.h"
#include "language/model.h"
#include "language/settings.h"

namespace velmor {
namespace language {

// Variable numbering of the statement being read.
struct LOCAL_VARIABLES {
    unsigned count = 0;
    std::map<std::string, unsigned> names;

    LOCAL_VARIABLES() = default;
    // The number of the named variable, a new one when the name is new.
    unsigned record(const std::string& name);
    // A fresh number without a name (anonymous variables).
    unsigned fresh() { return count++; }
    void reset() {
        count = 0;
        names.clear();
    }
};

// The description of one list term (see lists.h).
struct XTERM {
    std::string name;        // "List", "LISTHT" or "LISTBUILTINONE"
    std::vector<TERM> args;  // the elements; for LISTHT head then tail
};

struct XTERM_TABLE {
    unsigned counter = 0;
    std::map<unsigned, XTERM> terms;  // by placeholder variable number
    void clear() {
        counter = 0;
        terms.clear();
    }
};

// The largest number of variables one statement may use.
constexpr unsigned kMaxVariables = 60;

struct ReaderState {
    LOCAL_VARIABLES localVariables;
    XTERM_TABLE xTermTable;
    bool hasListTerm = false;
    std::map<TLITERAL<ATOM>, bool> constructingLiterals;
    TCONJUNCTION<TLITERAL<ATOM> > deferred;
    bool openList = false;
    unsigned catCounter = 0;
    std::vector<TERM> paramsCurrentPack;
    bool hasParamsCurrentPack = false;
    unsigned weakConstraintFormat = 0;  // 0 none yet, else 1..4
    unsigned currentObject = 0;         // the object being read, 0 the default
    unsigned statementErrors = 0;       // errors reported of the statement being read
    int lastDotLine = 0;                // the line of the last "." read
    ReaderSettings settings;            // handed in by SetReaderSettings
};

ReaderState& Reader();

// Clears everything that lives for one statement.
void ResetStatementState();

}  // namespace language
}  // namespace velmor

#define LocalVariables (velmor::language::Reader().localVariables)
#define XTermTable (velmor::language::Reader().xTermTable)
#define hasXTerm (velmor::language::Reader().hasListTerm)
#define headLiteral (velmor::language::Reader().constructingLiterals)
#define tempConjunction (velmor::language::Reader().deferred)
#define isOpenList (velmor::language::Reader().openList)
#define countVar (velmor::language::Reader().catCounter)
