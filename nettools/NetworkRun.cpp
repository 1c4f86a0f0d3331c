/*
 * Runs work() away from the main thread and lets cancel() break into its waits. cancel() sets the
 * flag before it writes to the eventfd, and waitForReading polls that descriptor beside the
 * caller's, so a cancel just before poll is noticed as well.
 */
#include "nettools/NetworkRun.h"

#include "nettools/RunThreads.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

NetworkRun::NetworkRun() : m_wakeDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

NetworkRun::~NetworkRun() {
    if (m_wakeDescriptor >= 0)
        close(m_wakeDescriptor);
}

void NetworkRun::cancel() {
    m_cancelled = true;
    if (m_wakeDescriptor >= 0) {
        const eventfd_t one = 1;
        (void)!write(m_wakeDescriptor, &one, sizeof one);
    }
}

void NetworkRun::start() {
    // shared_from_this needs a shared_ptr that already owns this run, so start() can't be called
    // from a constructor.
    RunThreads::start(shared_from_this(), [this] { work(); });
}

void NetworkRun::post(std::function<void()> report) {
    RunThreads::postToMainThread([self = shared_from_this(), report = std::move(report)] { report(); });
}

NetworkRun::Wait NetworkRun::waitForReading(int descriptor, Clock::time_point deadline) const {
    // A negative descriptor is left out by poll: the wait is then a plain sleep.
    pollfd watched[2] = {{m_wakeDescriptor, POLLIN, 0}, {descriptor, POLLIN, 0}};
    for (;;) {
        if (isCancelled())
            return Wait::Cancelled;
        // Rounded up: with 0.4 ms left, a timeout of 0 would make the loop spin until the
        // deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = poll(watched, 2, int(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Wait::Failed;
        // Cancelling wins over data that arrived together with it. The eventfd is not read here,
        // so it stays readable.
        if (isCancelled())
            return Wait::Cancelled;
        if (ready > 0 && watched[1].revents != 0)
            return Wait::Ready;
        if (Clock::now() >= deadline)
            return Wait::TimedOut;
    }
}

bool NetworkRun::sleepUntil(Clock::time_point deadline) const {
    return waitForReading(-1, deadline) != Wait::Cancelled;
}
