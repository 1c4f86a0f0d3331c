#pragma once

#include <QString>

// Tests on the operating-system version an agent reports, "major.minor.patch"; any other number of parts
// answers false.
bool osVersionAtLeast_10_9(const QString& version);
bool osVersionAtLeast_10_10_3(const QString& version);
