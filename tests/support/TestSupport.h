#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace TestSupport {

// How long a test waits for something that is bound to happen: a safety net for a machine under heavy
// load, never a measurement, since a wait ends as soon as its event comes.
constexpr int patienceMs = 120000;

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = patienceMs);

// Runs the event loop for the given time, at least once however late it is.
void spin(int milliseconds);

// A folder in the temporary area, emptied for the calling test and removed when the test process ends.
QString freshFolder(const QString& name);

// Where a test saves a picture for looking at: the path below the build tree's "pictures" folder, whatever
// the working folder, with the folders on the way made.
QString picturePath(const QString& path);

// Writes each file, by its path below the folder, making the folders on the way.
void writeFiles(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& files);

} // namespace TestSupport
