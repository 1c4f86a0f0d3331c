/*
 * Drives a trace and writes its progress to the page as text. A start hands the host to the shared
 * trace object, which reports back through two sets of callbacks, and both sets end in the same
 * three helpers for a hop record, a failure and a completion. The keys present in a record decide
 * what is printed and where. The line counter has to move with every line break printed for a hop,
 * because the hop markers are placed while it stands at the hop's first line.
 */
#include "tools/TraceController.h"

#include "kit/InterfaceFonts.h"
#include "nettools/VNKTrace.h"
#include "platform/CFormat.h"

#include <QTextBlockFormat>
#include <QTextCursor>

namespace {

// The short gap between two hops: an empty line five points high.
void insertHopGap(QTextCursor& text, const QTextCharFormat& next) {
    QTextBlockFormat gap;
    gap.setLineHeight(5, QTextBlockFormat::FixedHeight);
    QTextCharFormat small;
    small.setFont(systemFontOfSize(10));
    small.setForeground(Qt::white);
    text.insertBlock(gap, small);
    // A second block with a default format keeps the fixed five-point height from carrying over to
    // the hop's own text.
    text.insertBlock(QTextBlockFormat(), next);
}

} // namespace

TraceController::TraceController(VNKTrace& trace, UserDefaults& defaults)
    : NetworkToolPage(defaults, QStringLiteral("tracehistory"), QStringLiteral("Trace"))
    , m_trace(trace) {
    m_trace.setDelegate(this);
    resetButton();
}

TraceController::~TraceController() {
    // If another delegate has taken over, the current run belongs to it and must be left alone.
    if (m_trace.delegate() != this)
        return;
    // Detach before cancelling, so that nothing the cancel reports can reach a page being
    // destroyed.
    m_trace.setDelegate(static_cast<TraceController*>(nullptr));
    m_trace.cancel();
}

void TraceController::cancel() {
    if (!m_trace.active())
        return;
    m_trace.cancel();
    updateResults([&](QTextCursor& text) {
        text.insertText(QStringLiteral("\n\nTrace cancelled"), warningAttributes());
    });
    resetButton();
}

void TraceController::cancelQuietly() {
    if (m_trace.active())
        m_trace.cancel();
}

bool TraceController::isRunning() const {
    return m_trace.active();
}

void TraceController::start(const QString& host) {
    m_trace.setLogToConsole(true);
    m_trace.trace(host);
}

void TraceController::printHop(const QVariantMap& record) {
    const bool firstProbe = record.contains(QStringLiteral("row"));
    updateResults([&](QTextCursor& text) {
        if (firstProbe) {
            if (!resultsEmpty()) {
                insertHopGap(text, normalAttributes());
                // The gap inserts two blocks, hence two lines. If a one-router hop starts at line
                // n, its times are on n+1 and the next hop starts at n+3.
                m_lineNumber += 2;
            }
            addLineMarker(record.value(QStringLiteral("row")).toLongLong());
        }
        if (record.contains(QStringLiteral("address"))) {
            // Another router answered within the hop: it gets a line of its own.
            if (!firstProbe) {
                ++m_lineNumber;
                text.insertText(QStringLiteral("\n"), normalAttributes());
            }
            const QString address = record.value(QStringLiteral("address")).toString();
            const QString name = record.value(QStringLiteral("dns")).toString();
            const QString router =
                record.contains(QStringLiteral("dns")) ? name + " (" + address + ")" : address;
            text.insertText(router + QLatin1Char('\n'), normalAttributes());
            ++m_lineNumber;
        }
        // A timeout record prints only the star. When the hop's first probe times out without an
        // address, the star lands on the marked line itself, and a router answering later starts
        // below it.
        if (record.contains(QStringLiteral("timeout"))) {
            text.insertText(QStringLiteral("*  "), warningAttributes());
            return;
        }
        text.insertText(cFormat("%.3fms  ", record.value(QStringLiteral("time")).toDouble()),
                        highlightedAttributes());
        if (record.contains(QStringLiteral("additional")))
            text.insertText(record.value(QStringLiteral("additional")).toString() + "  ",
                            warningAttributes());
    });
}

void TraceController::fail(const QString& error) {
    replaceResults(error, warningAttributes());
    resetButton();
}

void TraceController::complete() {
    resetButton();
    updateResults([&](QTextCursor& text) {
        // After results, the first newline ends the line of times and the second leaves a blank
        // line.
        const QString start = resultsEmpty() ? QString() : QStringLiteral("\n");
        text.insertText(start + QStringLiteral("\nTrace complete\n"), normalAttributes());
    });
}

void TraceController::traceGotHopResult(VNKTraceItem*, const QVariantMap& record) {
    printHop(record);
}

void TraceController::traceFailed(VNKTraceItem*, const QString& error) {
    fail(error);
}

void TraceController::traceComplete(VNKTraceItem*) {
    complete();
}

void TraceController::trace6GotHopResult(VNKTraceItem6*, const QVariantMap& record) {
    printHop(record);
}

void TraceController::traceFailed6(VNKTraceItem6*, const QString& error) {
    fail(error);
}

void TraceController::traceComplete6(VNKTraceItem6*) {
    complete();
}
