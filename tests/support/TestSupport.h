#pragma once

#include <QString>

#include <functional>

namespace TestSupport {

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for the given time.
void spin(int milliseconds);

// A folder under the build tree's temporary area, emptied for the calling test.
QString freshFolder(const QString& name);

} // namespace TestSupport
