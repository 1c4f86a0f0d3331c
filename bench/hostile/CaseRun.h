#pragma once

#include "CaseMeasurement.h"
#include "HostileCases.h"

#include <chrono>
#include <optional>

// Runs one case in this process: the simulator with the case's arguments in a process of its own, and the
// whole program, with a profile of its own, showing that agent's server with every panel large. The
// measurement covers the case's length from the click on the server's row; the error says why there is none.
std::optional<CaseMeasurement> runCase(const HostileCase& hostile, std::chrono::seconds length,
                                       QString& error);
