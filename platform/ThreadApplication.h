#pragma once

class QObject;

namespace ThreadApplication {

// The application when it runs on the calling thread, else none: the parent of an object that a thread keeps
// for good, so that the application deletes it at its end, before the thread's own statics go.
QObject* parentForThisThread();

} // namespace ThreadApplication
