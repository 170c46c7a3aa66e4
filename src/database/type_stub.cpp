// Stand-in for the directives-file grammar until it is built: reading a
// directives file is reported as one error, so the run stops after parsing
// with "Aborting due to parser errors.". Remove this file when the grammar
// (which defines typeyyparse) arrives.
#include <iostream>

#include "database/directives.h"

int typeyyparse() {
    std::cerr << "Directives files are not supported in this build." << std::endl;
    ++type_parser_error;
    return 1;
}
