// The ordinary end of a run (declared for every folder in core/exit.h).
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/exit.h"
#include "driver/globals_bridge.h"

void SafeExit(int code) {
    std::cout.flush();
    if (OptionWait) {
        std::cout << std::endl;
        char line[1024];
        if (std::fgets(line, sizeof line, stdin) == nullptr) line[0] = '\0';
    }
    std::cout.flush();
    std::cerr.flush();
    std::exit(code);
}
