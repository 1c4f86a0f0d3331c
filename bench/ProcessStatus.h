#pragma once

#include <QByteArray>

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM", "RssAnon", "RssFile"); 0 when it cannot be read.
qint64 statusKiB(const QByteArray& field);
