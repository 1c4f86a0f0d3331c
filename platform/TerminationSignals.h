#pragma once

#include <QObject>

#include <array>
#include <csignal>
#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, the terminal closing) handed to the event loop, so that the
// program ends as it does when its window closes, writing what is pending first. Every such signal calls the
// function while the loop runs; once it no longer runs they change nothing, so that a logout's SIGHUP right
// after its SIGTERM does not cut the end short. One at a time; the actions the signals had come back when it
// goes.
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
    std::array<struct sigaction, handledSignals.size()> m_previousActions{};
};
