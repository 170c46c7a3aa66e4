/*
 * Ends a database evaluation by flushing its message, if any, before throwing code 1.
 */
#include "database/evaluation_failed.h"

#include <iostream>

namespace velmor::database {

void FailEvaluation(const std::string& message) {
    if (!message.empty())
        std::cerr << message << std::endl;
    throw EvaluationFailed{1};
}

}  // namespace velmor::database
