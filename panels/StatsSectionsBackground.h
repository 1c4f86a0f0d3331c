#pragma once

#include "kit/NSViewColored.h"

#include <QColor>
#include <QList>

// A panel's tile: a dark rounded background, inset by 5 on every side while the tile is a module, on which
// the panel's rows stand. With a tap action the whole tile is one button that fires on release, wherever
// the pointer went; without one, clicks go on to the view behind.
class StatsSectionsBackground : public NSViewColored {
    Q_OBJECT
public:
    static constexpr int kInset = 5;
    static constexpr int kCornerRadius = 5;
    static QColor backgroundColor() { return QColor::fromRgbF(0.16f, 0.16f, 0.16f); }

    explicit StatsSectionsBackground(QWidget* parent = nullptr);

    const VNKTargetItem& tapaction() const { return action(); }
    void setTapaction(const VNKTargetItem& tapaction) { setAction(tapaction); }

    bool module() const { return m_module; }
    // A module's background is inset and rounded.
    void setModule(bool module);
    bool drawBackground() const { return m_drawBackground; }
    // Off makes the background clear for good.
    void setDrawBackground(bool draw);
    // The rectangle the background fills.
    QRect backgroundRect() const;

    // Stored for the panels; the tile draws nothing from them.
    int columns = 0;
    int rowStart = 0;
    int rowHeight = 0;
    const QList<int>& horizontalDividers() const { return m_horizontalDividers; }
    void setHorizontalDividers(const QList<int>& dividers) { m_horizontalDividers = dividers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_module = false;
    bool m_drawBackground = true;
    QColor m_color = backgroundColor();
    QList<int> m_horizontalDividers;
};
