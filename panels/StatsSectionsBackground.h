#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// A panel's tile: a dark rounded background, inset by 5 on every side while the tile is a module, on which
// the panel's rows stand. With a tap action the whole tile is one button that fires on release.
class StatsSectionsBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 5;
    static constexpr int kCornerRadius = 5;
    static QColor backgroundColor() { return QColor::fromRgbF(0.16f, 0.16f, 0.16f); }

    explicit StatsSectionsBackground(QWidget* parent = nullptr);

    bool module() const { return m_module; }
    // Rounds and insets the background now, whatever the flag; later size changes inset it only while the
    // tile is a module.
    void setModule(bool module);
    bool drawBackground() const { return m_drawBackground; }
    // Off makes the background clear for good.
    void setDrawBackground(bool draw);
    // The rectangle the background fills.
    QRect backgroundRect() const { return m_backgroundRect; }

    // Stored for the panels; the tile draws nothing from them.
    int columns = 0;
    int rowStart = 0;
    int rowHeight = 0;
    const QList<int>& horizontalDividers() const { return m_horizontalDividers; }
    void setHorizontalDividers(const QList<int>& dividers) { m_horizontalDividers = dividers; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_module = false;
    bool m_drawBackground = true;
    int m_cornerRadius = 0;
    QColor m_color = backgroundColor();
    QRect m_backgroundRect;
    QList<int> m_horizontalDividers;
};
