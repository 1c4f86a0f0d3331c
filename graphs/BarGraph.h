#pragma once

#include <QColor>
#include <QWidget>

// A horizontal bar filled from the left to a fraction of its width, with the blue bar image or a colour.
class BarGraph : public QWidget {
    Q_OBJECT

public:
    explicit BarGraph(QWidget* parent = nullptr);

    // A fraction above 1 is stored back as 1 when drawn; one not finite or below 0 draws nothing.
    double percentage = 0;
    // When valid, the fill is this colour instead of the bar image.
    QColor color;

    // The filled width for the view's width: at least 1 point for any fraction above 0.
    static int fillWidth(double percentage, double viewWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
};
