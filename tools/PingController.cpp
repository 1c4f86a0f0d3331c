/*
 * Runs pings through a VNKPing it does not own and writes what comes back into the page's results.
 * start() passes the host on; replies, failures and the closing statistics then arrive as delegate
 * calls and are written through updateResults(). isRunning() asks the VNKPing itself, so no second
 * flag has to be kept in step, but the button must be refreshed when a run fails or completes.
 */
#include "tools/PingController.h"

#include "nettools/VNKPing.h"
#include "platform/CFormat.h"
#include "tools/NSTextView.h"

#include <QLineEdit>
#include <QTextCursor>

#include <limits>

namespace {

// A value of the record as text, or what a missing one prints as.
QString objectText(const QVariantMap& record, const char* key) {
    const auto value = record.constFind(QLatin1String(key));
    return value == record.constEnd() ? QStringLiteral("(null)") : value->toString();
}

double ratio(double part, double whole) {
    // With nothing sent or received there is no meaningful loss or average, so the result is NaN
    // in place of a division by zero.
    return whole != 0 ? part / whole : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

PingController::PingController(VNKPing& ping, UserDefaults& defaults)
    : NetworkToolPage(defaults, QStringLiteral("pinghistory"), QStringLiteral("Ping"))
    , m_ping(ping) {
    m_ping.setDelegate(this);
    resultsTextView()->setContentInsets(QMargins(0, 5, 0, 0));
    // Possible from here on, as isRunning() now resolves to this class and m_ping is bound.
    resetButton();
}

PingController::~PingController() {
    // If another delegate has taken over, the run is no longer this page's to stop.
    if (m_ping.delegate() != this)
        return;
    // Cleared before cancel(), so that stopping the run can't call back into a page being
    // destroyed.
    m_ping.setDelegate(nullptr);
    m_ping.cancel();
}

void PingController::cancel() {
    // The button turns back with the run's statistics.
    cancelQuietly();
}

void PingController::cancelQuietly() {
    if (m_ping.active())
        m_ping.cancel();
}

bool PingController::isRunning() const {
    return m_ping.active();
}

void PingController::start(const QString& host) {
    m_ping.ping(host);
}

void PingController::pingGotResult(VNKPingItem*, const QVariantMap& result) {
    updateResults([&](QTextCursor& text) {
        // The break goes before a line rather than after it, so the results don't end in an empty
        // line that would count in the gutter.
        if (!resultsEmpty())
            text.insertText(QStringLiteral("\n"), normalAttributes());
        if (result.contains(QStringLiteral("timeout"))) {
            text.insertText(QStringLiteral("Request timeout"), warningAttributes());
        } else {
            QString line = objectText(result, "bytes") + QStringLiteral(" bytes from ") +
                           objectText(result, "address") + QStringLiteral(", ");
            if (result.contains(QStringLiteral("ttl")))
                line += QStringLiteral("ttl=") + objectText(result, "ttl") + QStringLiteral(", ");
            text.insertText(line, normalAttributes());
            const double seconds = result.value(QStringLiteral("time")).toDouble();
            // The time is in seconds: 0.01234 is shown as 12.340ms.
            text.insertText(cFormat("%.3fms", seconds * 1000), highlightedAttributes());
        }
    });
    addLineMarker(m_lineNumber + 1);
    ++m_lineNumber;
}

void PingController::pingFailed(VNKPingItem*, const QString& error) {
    updateResults([&](QTextCursor& text) { text.insertText(error, warningAttributes()); });
    resetButton();
}

void PingController::pingBegan(VNKPingItem*) {}

void PingController::pingComplete(VNKPingItem*, const QVariantMap& results) {
    resetButton();
    const double sent = results.value(QStringLiteral("sent")).toDouble();
    const double received = results.value(QStringLiteral("received")).toDouble();
    const double minimum = results.value(QStringLiteral("minimumTime")).toDouble();
    const double maximum = results.value(QStringLiteral("maximumTime")).toDouble();
    const double total = results.value(QStringLiteral("totalTime")).toDouble();
    updateResults([&](QTextCursor& text) {
        // After earlier lines, this break ends the last one and the next leaves a blank line. The
        // statistics get no markers, so the gutter stays blank beside them.
        QString block = resultsEmpty() ? QString() : QStringLiteral("\n");
        block += QStringLiteral("\n--- ping statistics ---\n");
        // With 4 sent and 3 received, the loss is (4 - 3) * 100 / 4 = 25.0%.
        block += cFormat("%.0f packets sent, %.0f packets received, %.1f%% loss\n", sent, received,
                         ratio((sent - received) * 100, sent));
        // The average is taken over the replies received: a total of 0.06 s for 3 of them gives
        // 20.00 ms.
        block += cFormat("min/max/avg %.3f %.3f %.2f", minimum * 1000, maximum * 1000,
                         ratio(total, received) * 1000);
        text.insertText(block, normalAttributes());
    });
}
