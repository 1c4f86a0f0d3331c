#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

// A ring, or the upper half of one, filled to a fraction: clockwise from 12 o'clock for the full ring,
// from 9 o'clock for the half. The owner sets the figures and asks for redisplay.
class RoundProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit RoundProgressBar(QWidget* parent = nullptr);

    // 0 to 1; anything not finite or below 0 draws as 0, above 1 as a full ring.
    double percentage = 0;
    // Width of the ring in points.
    qint64 thickness = 25;
    bool half = false;
    // Stored for the owner; the drawing derives its radii from the width and the thickness.
    qint64 radius = 0;
    qint64 innerRadius = 0;
    QPointer<QWidget> label1;
    QPointer<QWidget> label2;

    // The ring between two angles (degrees, counter-clockwise from 3 o'clock) in the ring's own coordinates:
    // origin at the bottom left, y up, centre at half the width. A ring narrower than its thickness gives a
    // sector from the centre.
    QPainterPath segmentWithStart(float start, float end) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
