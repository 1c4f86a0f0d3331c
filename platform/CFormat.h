#pragma once

#include <QString>

// printf-style formatting in the C locale ("%.0f", "%li", "%.2f%%"...), whatever LC_NUMERIC says, so that
// texts sent to agents and shown as numbers always use "." as the decimal point.
QString cFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
