// What the rule-language reader is told by the command line, in one record.
//
// How it works: the driver fills one ReaderSettings from the options and
// hands it to the reader once, before any text is read (SetReaderSettings,
// language/parser.h); the reader keeps it in its work state, where the
// grammar's actions and the shared error routine read it. The defaults are
// those of the command line.
#pragma once

namespace velmor {
namespace language {

struct ReaderSettings {
    // Database-support mode (-DBSupport): #avg is accepted, the database
    // evaluates it.
    bool databaseSupport = false;
    // Messages name the program before file and line (-v).
    bool verbose = false;
    // The name the program was invoked by, which those messages give.
    const char* programName = "";
};

}  // namespace language
}  // namespace velmor
