#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// One run of a network tool (a ping, a trace). It works on a thread of its own and reports on the main
// thread; the main thread may cancel it at any time, and a wait under way then ends at once.
class NetworkRun : public std::enable_shared_from_this<NetworkRun> {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~NetworkRun();
    NetworkRun(const NetworkRun&) = delete;
    NetworkRun& operator=(const NetworkRun&) = delete;

    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

protected:
    NetworkRun();

    // Runs work() on a thread of its own.
    void start();
    virtual void work() = 0;
    // Runs the report on the main thread, keeping this run alive until then.
    void post(std::function<void()> report);

    enum class Wait { Ready, TimedOut, Cancelled, Failed };
    // Waits until the descriptor has a datagram or a queued error, the deadline passes or the run is
    // cancelled.
    Wait waitForReading(int descriptor, Clock::time_point deadline) const;
    // Sleeps until the deadline; false when cancelled on the way.
    bool sleepUntil(Clock::time_point deadline) const;

private:
    std::atomic<bool> m_cancelled{false};
    // Written to by cancel(), to end a wait at once.
    int m_wakeDescriptor = -1;
};
