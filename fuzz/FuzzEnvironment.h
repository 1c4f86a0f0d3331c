#pragma once

#include <QString>

// What the fuzz targets of one process share: the Qt application and a temporary folder, made on first use
// and kept until the process ends. Targets leave nothing else behind from one input to the next.
namespace FuzzEnvironment {

// Makes the application on the first call; Qt's messages are dropped from then on.
void ensureApplication();
// A folder of this process, made on first use and removed when the process ends.
QString temporaryFolder();
// Runs the work the event loop has pending, zero-delay timers included.
void settle();

} // namespace FuzzEnvironment
