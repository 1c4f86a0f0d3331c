/*
 * Draws the history of one sensor as a single blue series and turns its readings into text. The
 * sensor item behind the first collector decides both: its type picks the text format, its
 * recorded extremes give the scale. calculatePeak writes that scale into the model, while
 * dragLegends works it out again for the legend and axis texts. The temperature unit is read from
 * the settings at each use, so a new choice shows with the next text update. updateToolTip writes
 * to a label that loadToolTip makes, so loadToolTip has to run first.
 */
#include "graphs/SensorGraph.h"

#include "collectors/SensorsStatCollector.h"
#include "graphs/GraphColors.h"
#include "graphs/GraphLabels.h"
#include "graphs/HistoryGraphLayout.h"
#include "graphs/HistoryGraphToolTip.h"
#include "kit/NSLabel.h"
#include "platform/CFormat.h"
#include "platform/Translations.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kFahrenheit = 0;
constexpr qint64 kKelvin = 2;
constexpr double kNoReading = -128;

double fahrenheit(double celsius) {
    // This is 1.8 times the value plus 32, with 1.8 written as 2 less a tenth of 2: 25 gives 50 -
    // 5 + 32 = 77.
    return 2 * celsius - 2 * celsius / 10 + 32;
}

// The item of a source made of a sensor item, whichever type the owner made the source with.
const SensorStatCollectorItem* sensorOf(const GraphSampleSource& source) {
    // The two source types are separate template classes, though one item type derives from the
    // other, so a cast to one never finds the other and both are tried.
    if (const auto* typed = dynamic_cast<const CollectorGraphSource<SensorStatCollectorItem>*>(&source))
        return typed->collector().get();
    // The general source may hold another kind of collector, so the item itself is cast too; a
    // mismatch gives null.
    if (const auto* item = dynamic_cast<const CollectorGraphSource<StatCollectorItem>*>(&source))
        return dynamic_cast<const SensorStatCollectorItem*>(item->collector().get());
    return nullptr;
}

} // namespace

SensorGraph::SensorGraph(QWidget* parent)
    : HistoryGraph(SensorsStatCollector::kSampleCount, kSampleCount, parent) {}

void SensorGraph::configure() {
    HistoryGraphConfig config;
    GraphSeries reading;
    reading.index = 0;
    reading.keys = {0};
    GraphColors::paint(reading, GraphColors::kBlue);
    config.graphs = {reading};
    config.dynamicPeak = true;
    setConfig(std::move(config));
}

qint64 SensorGraph::temperatureType() const {
    // The pointer is borrowed and read on each call, so settings handed to setUserDefaults must
    // outlive the graph.
    const UserDefaults& defaults = m_defaults ? *m_defaults : UserDefaults::standardUserDefaults();
    return defaults.integerForKey("Temperature Type");
}

QString SensorGraph::formattedReading(double reading, qint64 type, qint64 temperatureType) {
    // Infinities end here as well as NaN, so none of the formats below has to print them.
    if (!std::isfinite(reading))
        return QStringLiteral("-");
    switch (type) {
    case 3:
        return cFormat("%.1fV", reading);
    case 4:
        return cFormat("%.1fA", reading);
    case 5:
        return cFormat("%.1fW", reading);
    case 2:
    case 7:
    case 8:
    case 9:
    case 10:
        return cFormat("%.0f", reading);
    // Every type not listed above is written as a temperature, including the 0 that sensorType
    // gives when there is no sensor.
    default:
        return cFormat("%.1fº", temperatureType == kFahrenheit ? fahrenheit(reading) : reading);
    }
}

std::array<QString, 5> SensorGraph::axisTexts(double lowest, double highest, qint64 type,
                                              qint64 temperatureType) {
    // Conversion comes before rounding, so the ends are whole degrees in the shown unit. For
    // Fahrenheit, 20 to 40 Celsius becomes 68 to 104 and the texts step by 9: 68, 77, 86, 95, 104.
    // Unit 1 then keeps formattedReading from converting again, which would turn 68 into 154.4.
    if (SensorStatCollectorItem::isTemperature(type)) {
        if (temperatureType == kFahrenheit) {
            lowest = fahrenheit(lowest);
            highest = fahrenheit(highest);
        }
        lowest = std::floor(lowest);
        highest = std::ceil(highest);
        // Already in the shown unit.
        temperatureType = 1;
    }
    const double range = highest - lowest;
    std::array<QString, 5> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = formattedReading(lowest + range * 0.25 * double(i), type, temperatureType);
    return texts;
}

QString SensorGraph::formattedTemperature(double celsius, qint64 temperatureType) {
    // The comparison is exact: -127.5 still counts as a temperature.
    if (celsius == kNoReading)
        return QStringLiteral("-");
    // The test below is negated so that NaN, which compares false with everything, also gives "-".
    // The limit keeps the casts to long long in range.
    const double shown = temperatureType == kFahrenheit ? fahrenheit(celsius) : celsius;
    // Whole numbers only within what a whole number holds.
    if (!(std::fabs(shown) < 1e15))
        return QStringLiteral("-");
    // The Celsius value is cut before the offset is added and the sum is cut again: 25.9 becomes
    // 25, then 298.15, shown as 298.
    if (temperatureType == kKelvin)
        return cFormat("%lli", static_cast<long long>(std::trunc(shown) + 273.15));
    return cFormat("%lliº", static_cast<long long>(shown));
}

const SensorStatCollectorItem* SensorGraph::sensor() const {
    return collectors().empty() || !collectors().front() ? nullptr : sensorOf(*collectors().front());
}

qint64 SensorGraph::sensorType() const {
    const SensorStatCollectorItem* item = sensor();
    return item ? item->type : 0;
}

std::pair<double, double> SensorGraph::range() const {
    const SensorStatCollectorItem* item = sensor();
    if (item) {
        const double lowest = item->lowestRecordedValue;
        const double highest = item->highestRecordedValue;
        // The strict comparison gives the recorded scale a height above zero.
        if (std::isfinite(lowest) && std::isfinite(highest) && highest > lowest)
            return {lowest, highest};
    }
    // No usable recorded range (none sent, both ends equal, or no numbers): from 0 to the highest point, so
    // that the readings stay inside the graph.
    double highest = 0;
    // A point holds the sum of its samples, so dividing by the count gives their mean: 120 over 3
    // samples counts as 40. Empty points are skipped, which also avoids dividing by zero. With no
    // samples at all the range is 0 to 0.
    for (int p = 0; p < model().visibleSamples(); ++p) {
        if (const qint64 count = model().point(p).count; count > 0)
            highest = std::max(highest, model().values(p)[0] / double(count));
    }
    return {0, highest};
}

bool SensorGraph::calculatePeak() {
    const auto [lowest, highest] = range();
    HistoryGraphModel& model = mutableModel();
    // Exact comparison is enough, because range never returns NaN, which would differ from itself
    // and report a change on every call.
    const bool changed = model.low != lowest || model.peak != highest;
    model.low = lowest;
    model.peak = highest;
    return changed;
}

void SensorGraph::loadLegends() {
    m_legendField = GraphLabels::makeLiveLegendField(this);
}

void SensorGraph::dragLegends(QPainter&) {
    const qint64 type = sensorType();
    const qint64 unit = temperatureType();
    const auto [lowest, highest] = range();
    if (shouldShowLegend() && m_legendField) {
        // The legend cuts a temperature towards zero while the axis rounds its top end up: a peak
        // of 40.7 Celsius reads 40 here and 41.0 on the axis.
        const QString peak = SensorStatCollectorItem::isTemperature(type)
                                 ? formattedTemperature(highest, unit)
                                 : formattedReading(highest, type, unit);
        const QString text = translatedString("Peak: %@").replace("%@", peak);
        if (m_legendField->text() != text)
            m_legendField->setText(text);
    }
    // The axis texts belong to the history modes, whose storage mode is above 0.
    if (storageMode() <= 0)
        return;
    const std::array<QString, 5> texts = axisTexts(lowest, highest, type, unit);
    // axisTexts returns five texts, so kValueLabels must not exceed five.
    for (int label = 0; label < HistoryGraphLayout::kValueLabels; ++label) {
        if (NSLabel* value = valueLabel(label); value && value->text() != texts[size_t(label)])
            value->setText(texts[size_t(label)]);
    }
}

void SensorGraph::loadToolTip() {
    // The base call goes first because the panel fetched next becomes the label's parent.
    HistoryGraph::loadToolTip();
    HistoryGraphToolTip* panel = toolTip();
    m_toolTipValue = GraphLabels::makeSemiboldLabel(QStringLiteral("0"), TextAlignment::Center, panel);
    m_toolTipValue->setTextColor(GraphLabels::toolTipTextColor());
    panel->addRow(m_toolTipValue, 50);
    panel->resize(panel->width(), 75);
}

void SensorGraph::updateToolTip(int point) {
    const qint64 count = model().point(point).count;
    // The mean of the point's samples, or 0 for a point without any.
    const double reading = count > 0 ? model().sums(point)[0] / double(count) : 0;
    m_toolTipValue->setText(formattedReading(reading, sensorType(), temperatureType()));
}
