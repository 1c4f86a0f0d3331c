#pragma once

#include <QAbstractButton>

class ZADWindowControls;

// One of the three traffic lights, drawn by us: a coloured disc while its window is active, grey while it
// is not or the button is disabled, with its sign while the pointer is over the group.
class ZADWindowButton : public QAbstractButton {
    Q_OBJECT
public:
    enum Kind { Close, Minimize, Zoom };
    static constexpr int size = 14;

    ZADWindowButton(Kind kind, ZADWindowControls* controls);

    Kind kind() const { return m_kind; }

    // The disc's colour in its current state.
    QColor discColor() const;
    // Whether the sign is drawn: the pointer is over the group and the button is enabled.
    bool showsSign() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override { return QSize(size, size); }

private:
    void drawSign(QPainter& painter, const QRectF& disc) const;

    Kind m_kind;
    ZADWindowControls* m_controls;
};
