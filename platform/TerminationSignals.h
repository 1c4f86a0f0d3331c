#pragma once

#include <QObject>

#include <array>
#include <csignal>
#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, the terminal closing) handed to the event loop, so that the
// program ends as it does when its window closes, writing what is pending first. The first such signal calls
// the function; from then on, and once this goes (the program is ending), they are ignored until the process
// ends, so that a logout's SIGHUP after its SIGTERM, or a second Ctrl-C, cannot cut the end short and lose
// what the end writes. A signal ignored when this is made (`nohup`, a script's job in the background) stays
// ignored. One at a time.
class TerminationSignals : public QObject {
public:
    static constexpr std::array handledSignals{SIGTERM, SIGINT, SIGHUP};

    explicit TerminationSignals(std::function<void()> terminate);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void received();

    std::function<void()> m_terminate;
    QSocketNotifier* m_notifier = nullptr;
};
