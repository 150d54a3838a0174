#pragma once

#include "GatewaySim.h"

#include <string>

namespace quillon {

// One JSON line of the simulator's record file for a message, ending in a line break. Passwords, keys
// and tickets stay out: the gateway's line names its fields, a service's line masks the values of
// credentials in its headers and fields, and neither holds the raw body or query.
std::string recordLine(const GatewaySim::Message& m);

} // namespace quillon
