/*
 * Builds and refreshes the widgets for one sensor in one of two forms. The constructor builds and
 * fills a row at once, while a page tile starts with only its key, gets its view from loadPageTile
 * and loses it in unloadPageTile. Both forms register their widgets by name, and updateWithItem
 * fills whichever names it finds, so one path refreshes either form. The static functions turn a
 * reading into text or a bar fraction without touching any widget.
 */
#include "panels/StatInterfaceSensorsItem.h"

#include "collectors/SensorsStatCollector.h"
#include "graphs/BarGraph.h"
#include "kit/OrvixUtilities.h"
#include "panels/LayoutGrid.h"
#include "panels/PanelConstraints.h"
#include "panels/PanelKit.h"
#include "panels/StatInterfaceBarGraphItem.h"
#include "panels/StatInterfaceTextItem.h"
#include "panels/StatsSectionsBackground.h"
#include "platform/CFormat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kFahrenheit = 0;
constexpr qint64 kKelvin = 2;
constexpr double kNoReading = -128;
const QString kNoValue = QStringLiteral("-");

QString temperatureText(double celsius, qint64 temperatureType) {
    // Whole degrees, cut towards zero, and only within what a whole number holds.
    if (!(std::fabs(celsius) < 1e15))
        return kNoValue;
    // The check above has to come first: converting NaN or a value too large for the integer type
    // is undefined.
    const auto degrees = static_cast<long long>(celsius);
    if (degrees == kNoReading)
        return kNoValue;
    // Integer form of 9/5 x + 32: 25 gives 50 - 5 + 32 = 77. The division drops its remainder, so
    // 21 gives 42 - 4 + 32 = 70 where the exact value is 69.8.
    if (temperatureType == kFahrenheit)
        return cFormat("%lliº", 2 * degrees - degrees / 5 + 32);
    // Cut, not rounded: 25 gives 298.15 and shows 298, without a degree sign.
    if (temperatureType == kKelvin)
        return cFormat("%lli", static_cast<long long>(double(degrees) + 273.15));
    return cFormat("%lliº", degrees);
}

} // namespace

StatInterfaceSensorsItem::StatInterfaceSensorsItem(const std::shared_ptr<SensorStatCollectorItem>& sensor,
                                                   bool detailedPage, qint64 temperatureType)
    : collector(sensor)
    , detailedPage(detailedPage) {
    if (!sensor)
        return;
    key = sensor->key;
    if (detailedPage)
        return;
    // The row must exist before the update, which returns at once while there is no view.
    loadRow(*sensor);
    updateWithItem(sensor.get(), temperatureType);
}

// A base destructor can no longer reach this class's override, so it is run from here.
StatInterfaceSensorsItem::~StatInterfaceSensorsItem() {
    cleanup();
}

int StatInterfaceSensorsItem::valueKind(qint64 type) {
    switch (type) {
    case 2:
        return 14;
    case 3:
        return 11;
    case 4:
        return 10;
    case 5:
        return 13;
    case 7:
        return 9;
    case 8:
        return 12;
    default:
        return 8;
    }
}

QString StatInterfaceSensorsItem::valueText(double reading, qint64 type, qint64 temperatureType,
                                            bool detailedPage) {
    // Stands ahead of the switch so that it covers every type, temperatures included, and keeps
    // NaN away from the integer conversion for type 2.
    if (!std::isfinite(reading) || reading < 0)
        return kNoValue;
    switch (type) {
    case 2: {
        // The cap keeps the conversion within range; the fraction is cut, so 1234.9 shows 1234.
        const auto rpm = static_cast<long long>(std::min(reading, 1e15));
        return detailedPage ? cFormat("%llirpm", rpm) : cFormat("%lli", rpm);
    }
    case 3:
        return cFormat("%.2f V", reading);
    case 4:
        return cFormat("%.2f A", reading);
    case 5:
        return cFormat("%.2f W", reading);
    case 7:
        return cFormat("%.0f lx", reading);
    case 8:
        // Rounded up, unlike the other whole-number formats, which round to the nearest: 1200.2
        // shows 1201.
        return cFormat("%.0f MHz", std::ceil(reading));
    case 9:
        return cFormat("%.0f", reading);
    case 10:
        return cFormat("%.0f l/h", reading);
    default:
        return temperatureText(reading, temperatureType);
    }
}

double StatInterfaceSensorsItem::barFraction(double reading, double lowest, double highest, qint64 type) {
    // Temperatures get whole-degree ends, widened outwards: 30.4 and 50.6 become 30 and 51, so a
    // reading of 40 gives 10 / 21, about 0.48.
    if (type == 0) {
        lowest = std::floor(lowest);
        highest = std::ceil(highest);
    }
    const double fraction = (reading - lowest) / (highest - lowest);
    // Equal ends divide by zero, and the infinity or NaN that results becomes 0. A reading outside
    // the ends is held to the nearest one.
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

void StatInterfaceSensorsItem::loadRow(const SensorStatCollectorItem& sensor) {
    auto* tile = new StatsSectionsBackground;
    tile->resize(320, 15);
    tile->setDrawBackground(false);
    m_view = tile;
    StatInterfaceTextItem* text = makeTextItem(valueKind(sensor.type), sensor.name);
    // updateWithItem looks the row up under this name, so the two must change together.
    interfaceObjects().insert("text", text);
    layoutGrid(QList<QWidget*>{text}, tile, GridOptions{.hStart = 0, .top = 0});
}

void StatInterfaceSensorsItem::loadPageTile(const SensorStatCollectorItem& sensor, qint64 temperatureType) {
    auto* tile = new StatsSectionsBackground;
    tile->resize(pageTileSize());
    tile->setModule(true);
    tile->setDrawBackground(false);
    // Set before the update at the end of this method, which would otherwise return early and
    // leave the value label empty.
    m_view = tile;

    NSLabel* name = makeLabel(sensor.name, TextAlignment::Center);
    name->setFont(semiboldDigitFont(11));
    name->setTextColor(QColor::fromRgbF(0.75f, 0.75f, 0.75f));
    interfaceObjects().insert("name", name);
    layoutGrid(QList<QWidget*>{name}, tile, GridOptions{.hStart = 10, .hEnd = 10, .top = 11});

    NSLabel* value = makeLabel({}, TextAlignment::Center);
    value->setFont(lightDigitFont(24));
    interfaceObjects().insert("text2", value);
    pinHorizontally(value, tile, 10);
    addFixedHeightConstraint(value, tile, 30);
    pinBottom(value, tile, 25);

    StatInterfaceBarGraphItem* bar = makeThinBarGraphItem();
    interfaceObjects().insert("graph", bar);
    pinHorizontally(bar, tile, 15);
    addHeightConstraint(bar, tile);
    pinBottom(bar, tile, 10);
    updateWithItem(&sensor, temperatureType);
}

// Keeps collector and key, unlike cleanup, so that loadPageTile can build the tile again later.
void StatInterfaceSensorsItem::unloadPageTile() {
    StatInterfaceItem::cleanup();
    delete m_view;
}

void StatInterfaceSensorsItem::updateWithItem(const SensorStatCollectorItem* sensor, qint64 temperatureType) {
    if (!sensor || !m_view)
        return;
    const QString name = OrvixUtilities::sharedUtilities().unescapedString(sensor->name);
    auto* row = object<StatInterfaceTextItem>("text");
    if (row)
        row->label()->setText(name);
    if (auto* label = object<NSLabel>("name"))
        label->setText(name);
    const double reading = sensor->sampleAtIndex(0, 0).value(0);
    if (auto* bar = object<StatInterfaceBarGraphItem>("graph")) {
        if (auto* gauge = qobject_cast<BarGraph*>(bar->graph())) {
            // Despite its name the field takes barFraction's 0 to 1. It is assigned directly, so
            // the repaint is asked for separately.
            gauge->percentage =
                barFraction(reading, sensor->lowestRecordedValue, sensor->highestRecordedValue, sensor->type);
            gauge->update();
        }
    }
    const QString text = valueText(reading, sensor->type, temperatureType, detailedPage);
    if (auto* value = object<NSLabel>("text2"))
        value->setText(text);
    if (row)
        row->value()->setText(text);
}

void StatInterfaceSensorsItem::cleanup() {
    collector.reset();
    StatInterfaceItem::cleanup();
    // The QPointer turns null on deletion, so a second cleanup, such as the destructor's after an
    // explicit one, deletes nothing.
    delete m_view;
}
