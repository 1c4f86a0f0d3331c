#pragma once

#include <QtGlobal>

// The CPU seconds that a process has used so far, all its threads together; negative once it is gone.
double processCpuSeconds(qint64 pid);
