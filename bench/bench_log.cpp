// The connection log window under an agent that makes the program log without end: the time that logging
// one megabyte of messages costs the window's thread.
#include "RatioReporter.h"
#include "connection/DeviceLog.h"
#include "connection/VNKDeviceLogger.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace {

constexpr qsizetype megabyte = 1 << 20;

// Logs lines until their messages make one megabyte, letting the shown window take them in after every
// line or once at the end.
void logMegabyte(benchmark::State& state, const QString& message, bool passEachLine) {
    VNKDeviceLogger& logger = VNKDeviceLogger::sharedLogger();
    logger.window()->show();
    const qsizetype lines = megabyte / message.size();
    for (auto _ : state) {
        for (qsizetype line = 0; line < lines; ++line) {
            VNKDeviceLog(message);
            if (passEachLine)
                QApplication::processEvents();
        }
        QApplication::processEvents();
    }
    state.counters["lines held"] = double(logger.textView()->document()->blockCount());
}

// A protocol error that quotes a "length" attribute of 64 KiB, one line in each pass.
void LinesQuotingAgentText(benchmark::State& state) {
    logMegabyte(state,
                "Server 'Lab' disconnection reason 'The server announced a reply of " +
                    QString(64 << 10, '9') + " bytes'",
                true);
}
BENCHMARK(LinesQuotingAgentText);

// Ordinary lines made in one pass, into a window that holds a long day of them already.
void ShortLines(benchmark::State& state) {
    logMegabyte(state, "Server 'Lab' ignored a header of type '100' out of place (Connected)", false);
}
BENCHMARK(ShortLines);

void report(const RatioReporter& reporter) {
    for (const char* name : {"LinesQuotingAgentText", "ShortLines"})
        std::printf("a megabyte logged, %s: %.0f ms (goal: below 250 ms)\n", name,
                    reporter.nanoseconds(name) / 1e6);
}

} // namespace

ORVIX_QT_BENCHMARK_MAIN_WITH(QApplication, report)
