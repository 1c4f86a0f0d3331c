#pragma once

#include "graphs/HistoryGraph.h"

#include <array>

class NSLabel;
class SensorStatCollectorItem;
class UserDefaults;

// The history of one hardware sensor, given as the only collector. Its scale runs from the lowest to the
// highest reading the agent has recorded for the sensor; its texts follow the sensor's kind and, for
// temperatures, the user's unit ("Temperature Type": 0 Fahrenheit, 1 Celsius, 2 Kelvin).
class SensorGraph : public HistoryGraph {
    Q_OBJECT

public:
    explicit SensorGraph(QWidget* parent = nullptr);

    void configure() override;
    // The live graph always names its peak.
    bool legend() const override { return true; }

    // Where the temperature unit is read; the program's own settings unless given.
    void setUserDefaults(const UserDefaults* defaults) { m_defaults = defaults; }
    qint64 temperatureType() const;

    // A reading in the format of its sensor kind. Temperatures arrive in degrees Celsius and are shown in
    // Fahrenheit for unit 0, in Celsius otherwise. A reading that is no number shows "-".
    static QString formattedReading(double reading, qint64 type, qint64 temperatureType);
    // The five axis texts, bottom to top, over a range of readings; temperatures in whole degrees around it.
    static std::array<QString, 5> axisTexts(double lowest, double highest, qint64 type,
                                            qint64 temperatureType);
    // Whole degrees, cut towards zero, in the user's unit (Kelvin without the degree sign); "-" for the
    // agent's "no reading" (-128) and for what is no number.
    static QString formattedTemperature(double celsius, qint64 temperatureType);

    // The live legend; null before the first live mode.
    NSLabel* legendField() const { return m_legendField; }
    // The hover panel's value; null before the first hover.
    NSLabel* toolTipValue() const { return m_toolTipValue; }

protected:
    // The range is the sensor's recorded one; the picture is drawn again whole when it changes.
    bool calculatePeak() override;
    void loadLegends() override;
    void dragLegends(QPainter& painter) override;
    void loadToolTip() override;
    void updateToolTip(int point) override;

private:
    const SensorStatCollectorItem* sensor() const;
    qint64 sensorType() const;
    // The drawn range of readings: the recorded one, or 0 to the highest shown reading without one.
    std::pair<double, double> range() const;

    const UserDefaults* m_defaults = nullptr;
    NSLabel* m_legendField = nullptr;
    NSLabel* m_toolTipValue = nullptr;
};
