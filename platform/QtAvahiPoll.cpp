#include "platform/QtAvahiPoll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <poll.h>
#include <sys/time.h>

struct AvahiWatch {
    int fd;
    AvahiWatchEvent wanted;
    AvahiWatchEvent happened;
    AvahiWatchCallback callback;
    void* userdata;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
};

struct AvahiTimeout {
    AvahiTimeout(AvahiTimeoutCallback callback, void* userdata)
        : callback(callback)
        , userdata(userdata) {}

    AvahiTimeoutCallback callback;
    void* userdata;
    QTimer timer;
};

namespace {

// The notifiers only say that something may be ready; poll tells which of the wanted events, hang-ups
// and errors included, really are.
void dispatchWatch(AvahiWatch* watch) {
    pollfd entry{watch->fd, short(watch->wanted), 0};
    if (poll(&entry, 1, 0) <= 0 || entry.revents == 0)
        return;
    watch->happened = AvahiWatchEvent(entry.revents);
    // The callback may free the watch, and with it the notifier that is calling: touch nothing after it.
    watch->callback(watch, watch->fd, watch->happened, watch->userdata);
}

std::unique_ptr<QSocketNotifier> notifierFor(AvahiWatch* watch, QSocketNotifier::Type type) {
    auto notifier = std::make_unique<QSocketNotifier>(watch->fd, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [watch] { dispatchWatch(watch); });
    return notifier;
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent event) {
    watch->wanted = event;
    watch->reader->setEnabled(event & AVAHI_WATCH_IN);
    watch->writer->setEnabled(event & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata) {
    auto* watch = new AvahiWatch{fd, event, AvahiWatchEvent(0), callback, userdata, nullptr, nullptr};
    watch->reader = notifierFor(watch, QSocketNotifier::Read);
    watch->writer = notifierFor(watch, QSocketNotifier::Write);
    watchUpdate(watch, event);
    return watch;
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch) {
    return watch->happened;
}

void watchFree(AvahiWatch* watch) {
    delete watch;
}

// Avahi's times are absolute, on the wall clock.
void timeoutUpdate(AvahiTimeout* timeout, const timeval* when) {
    if (!when) {
        timeout->timer.stop();
        return;
    }
    timeval now;
    gettimeofday(&now, nullptr);
    const qint64 microseconds = (qint64(when->tv_sec) - now.tv_sec) * 1000000 + (when->tv_usec - now.tv_usec);
    timeout->timer.start(int(std::clamp<qint64>((microseconds + 999) / 1000, 0, INT_MAX)));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const timeval* when, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* timeout = new AvahiTimeout(callback, userdata);
    timeout->timer.setSingleShot(true);
    timeout->timer.setTimerType(Qt::PreciseTimer);
    // The callback may free the timeout and its timer: touch nothing after it.
    QObject::connect(&timeout->timer, &QTimer::timeout, &timeout->timer,
                     [timeout] { timeout->callback(timeout, timeout->userdata); });
    timeoutUpdate(timeout, when);
    return timeout;
}

void timeoutFree(AvahiTimeout* timeout) {
    delete timeout;
}

} // namespace

QtAvahiPoll::QtAvahiPoll()
    : m_api{this, watchNew, watchUpdate, watchGetEvents, watchFree, timeoutNew, timeoutUpdate, timeoutFree} {}
