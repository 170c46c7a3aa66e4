// The driver's end of run, for the database tests (which link without the
// driver): exit with the code.
#include <cstdlib>

#include "core/exit.h"

void SafeExit(int code) { std::exit(code); }
