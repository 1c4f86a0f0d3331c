#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace TestSupport {

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for the given time.
void spin(int milliseconds);

// A folder under the build tree's temporary area, emptied for the calling test.
QString freshFolder(const QString& name);

// Writes each file, by its path below the folder, making the folders on the way.
void writeFiles(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& files);

} // namespace TestSupport
