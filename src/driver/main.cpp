// Process entry point: everything happens in the driver.
#include "driver/driver.h"

int main(int argc, char** argv) { return velmor::driver::DriverMain(argc, argv); }
