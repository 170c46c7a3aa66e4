// The settings records of the database stages, filled from the options.
//
// How it works: each function reads the option globals of the moment and
// returns the record the stage takes; the driver calls it where it hands
// the stage its work. The export settings are read when the #export
// directives run, since the driver turns the listing of facts off once the
// database-backed evaluation has listed them.
#pragma once

#include "database/database_settings.h"
#include "dbeval/dbeval_settings.h"

namespace velmor::driver {

// Of every database connection (DBManager::configure).
DatabaseSettings DatabaseSettingsFromOptions();
// Of the database-backed evaluation (Solver::DBGround).
DBEvalSettings DBEvalSettingsFromOptions();
// Of the #export directives (odbcExport).
ExportSettings ExportSettingsFromOptions();

}  // namespace velmor::driver
