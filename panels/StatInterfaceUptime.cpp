/*
 * Shows one uptime value in a text row on a fixed tile. The constructor builds the row with no
 * value, and each update from an uptime collector replaces the text with what formattedTime
 * returns.
 */
#include "panels/StatInterfaceUptime.h"

#include "collectors/UptimeStatCollector.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelKit.h"
#include "panels/StatInterfaceTextItem.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"

#include <cmath>

namespace {

// No zero text: the value is empty until the first update.
constexpr int kNoValueKind = -1;

} // namespace

StatInterfaceUptime::StatInterfaceUptime(Server* server) : StatInterface(server) {
    loadInterface();
}

void StatInterfaceUptime::loadInterface() {
    hasItems = true;
    StatsSectionsBackground* tile = makeModuleTile(57);

    StatInterfaceTextItem* text = makeTextItem(kNoValueKind, translatedString("Uptime"));
    interfaceObjects().insert("text", text);

    addTileHeader(translatedString("UPTIME"));
    layoutGrid(QList<QWidget*>{text}, tile, GridOptions{.hStart = 15, .hSpacing = 10, .top = 34});
    tile->resize(tile->width(), 64);
}

void StatInterfaceUptime::collectorUpdatedForInterval(StatCollector* collector, int) {
    const auto* uptime = dynamic_cast<const UptimeStatCollector*>(collector);
    auto* text = object<StatInterfaceTextItem>("text");
    // Another kind of collector, or a missing row, leaves everything as it is.
    if (uptime && text)
        text->value()->setText(formattedTime(uptime->uptime));
}

QString StatInterfaceUptime::formattedTime(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, gives no text either.
    if (!(seconds >= 0))
        return {};
    // Whole days of any size, and the rest worked out exactly: no count overflows an integer.
    const double days = std::floor(seconds / 86400);
    // For 93784 seconds: 1 day leaves 7384, 2 hours leave 184, and 3 minutes leave 4, which are
    // dropped.
    const double rest = std::fmod(seconds, 86400);
    const double hours = std::floor(rest / 3600);
    const double minutes = std::floor(std::fmod(rest, 3600) / 60);
    return cFormat("%.0fd, %.0fh, %.0fm", days, hours, minutes);
}
