/*
 * Finds the process's own CPU clock and reads it once, as fractional seconds.
 */
#include "ProcessCpu.h"

#include <ctime>

double processCpuSeconds(qint64 pid) {
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}
