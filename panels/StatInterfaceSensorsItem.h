#pragma once

#include "panels/StatInterfaceItem.h"

#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

class SensorStatCollectorItem;
class StatsSectionsBackground;

// One sensor as a panel shows it: a row of its name and value on the panel's tile, or a tile of the
// sensors page with its name, its value in large type and a bar of where the value lies between the lowest
// and highest readings recorded.
class StatInterfaceSensorsItem : public StatInterfaceItem {
public:
    // A row of the panel's tile, showing the sensor's newest value with the temperature unit given; or with
    // `detailedPage` a tile of the sensors page, whose view comes with loadPageTile.
    StatInterfaceSensorsItem(const std::shared_ptr<SensorStatCollectorItem>& sensor, bool detailedPage,
                             qint64 temperatureType);
    ~StatInterfaceSensorsItem() override;

    std::weak_ptr<SensorStatCollectorItem> collector;
    QString key;
    const bool detailedPage;

    // Null for a page tile until loadPageTile.
    StatsSectionsBackground* view() const { return m_view; }
    // The page tile's view, filled: the sensors page makes only those near sight, as an agent may report
    // thousands of sensors.
    void loadPageTile(const SensorStatCollectorItem& sensor, qint64 temperatureType);
    void unloadPageTile();
    static QSize pageTileSize() { return {192, 83}; }
    // The sensor's name and newest value; without a sensor the texts stay as they are.
    void updateWithItem(const SensorStatCollectorItem* sensor, qint64 temperatureType);
    // Drops the views, the tile's own included.
    void cleanup() override;

    // The value column's kind (ValueKind) of a sensor kind.
    static int valueKind(qint64 type);
    // A reading in its kind's unit; temperatures in whole degrees of the unit ("Temperature Type": 0
    // Fahrenheit, 2 Kelvin, anything else Celsius). Readings below 0, the temperature -128 ("no reading")
    // and what is no number show "-". Fans read "rpm" on a page tile.
    static QString valueText(double reading, qint64 type, qint64 temperatureType, bool detailedPage);
    // Where the reading lies between the ends, 0 to 1 (0 for ends that make no range).
    static double barFraction(double reading, double lowest, double highest, qint64 type);

private:
    void loadRow(const SensorStatCollectorItem& sensor);

    QPointer<StatsSectionsBackground> m_view;
};
