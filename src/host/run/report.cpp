/*
 * Writes each message to standard error as one prefixed line.
 */
#include "host/run/report.hpp"

#include <cstdio>

namespace host {

void report(const std::string& message) {
    std::fprintf(stderr, "formation: %s\n", message.c_str());
}

}  // namespace host
