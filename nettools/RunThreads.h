#pragma once

#include <functional>
#include <memory>

class NetworkRun;

// The threads of the network tool runs. Each run gets a thread of its own, made by the thread that starts
// it, so that it works in that thread's network namespace and with its rights. A finished thread is joined
// when the next run starts; before the application object goes, every run still working is cancelled and
// its thread joined, so no run outlives the event loop it reports to.
namespace RunThreads {

// Calls work on a new thread; the run is kept alive until work returns. Called on the main thread.
void start(std::shared_ptr<NetworkRun> run, std::function<void()> work);
// Queues the function to run on the main thread.
void postToMainThread(std::function<void()> function);

} // namespace RunThreads
