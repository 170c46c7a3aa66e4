// The rule reader's settings as the command line left them.
//
// How it works: ReaderSettingsOf reads the options the reader needs once;
// the pipeline hands the record to the reader before the first input is
// read.
#ifndef VELMOR_DRIVER_READER_SETTINGS_H
#define VELMOR_DRIVER_READER_SETTINGS_H

#include "language/settings.h"

namespace velmor::driver {

ReaderSettings ReaderSettingsOf();

}  // namespace velmor::driver

#endif
