// Process entry point: everything happens in the driver, which returns the
// exit code of the run.
#include <new>

#include "driver/driver.h"
#include "driver/end_of_run.h"

int main(int argc, char** argv) {
    try {
        return velmor::driver::DriverMain(argc, argv);
    } catch (const std::bad_alloc&) {
        // An array size beyond what can be allocated fails without calling
        // the new-handler.
        velmor::driver::EndOutOfMemory();
    }
}
