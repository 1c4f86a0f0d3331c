#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Written by the handler, read by the event loop: the only safe way out of a signal handler.
int signalPipe[2] = {-1, -1};

void handle(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe has a wake-up waiting already.
    (void)!::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void ignoreAll() {
    for (const int signal : TerminationSignals::handledSignals)
        std::signal(signal, SIG_IGN);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> terminate) : m_terminate(std::move(terminate)) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::received);
    struct sigaction action {};
    action.sa_handler = &handle;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    // The handler goes before the pipe it writes to.
    ignoreAll();
    delete m_notifier;
    for (int& fd : signalPipe)
        ::close(std::exchange(fd, -1));
}

void TerminationSignals::received() {
    m_notifier->setEnabled(false);
    ignoreAll();
    m_terminate();
}
