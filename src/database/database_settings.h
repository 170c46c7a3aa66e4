// Settings of the database connections and of the #export directives.
//
// How it works: the driver fills the records from the command line: the
// connection settings once, before the first connection
// (DBManager::configure), the export settings when the #export
// directives run (odbcExport). Nothing in this folder reads the command
// line's options itself.
#pragma once

namespace velmor::database {

struct DatabaseSettings {
    // The database traffic is reported on standard error when the process
    // ends (-stats, -stats++).
    bool reportTraffic = false;
};

struct ExportSettings {
    // The program's facts are among the true atoms of a model (-facts,
    // -nofacts; off once the database-backed evaluation has listed them).
    bool printFacts = true;
    // The model is printed as the answers of brave or cautious reasoning,
    // whose lines end by themselves.
    bool queryAnswers = false;
};

}  // namespace velmor::database
