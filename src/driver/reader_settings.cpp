/*
 * Copies two option globals into a fresh record, reducing the verbosity level to a flag.
 */
#include "driver/reader_settings.h"

#include "core/options.h"

namespace velmor::driver {

ReaderSettings ReaderSettingsOf() {
    ReaderSettings reader;
    reader.databaseSupport = DatabaseSupport;
    reader.verbose = OptionVerbosity != 0;
    return reader;
}

}  // namespace velmor::driver
