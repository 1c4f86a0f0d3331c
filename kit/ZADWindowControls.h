#pragma once

#include <QWidget>

class ZADWindowButton;

// The group of the three traffic lights. The pointer over any part of the group shows every button's
// sign, as one control.
class ZADWindowControls : public QWidget {
    Q_OBJECT
public:
    explicit ZADWindowControls(QWidget* parent = nullptr);

    ZADWindowButton* close() const { return m_close; }
    ZADWindowButton* min() const { return m_min; }
    ZADWindowButton* zoom() const { return m_zoom; }

    bool mouseInside() const { return m_mouseInside; }
    void setMouseInside(bool inside);
    void setNeedsDisplayForStandardWindowButtons();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ZADWindowButton* m_close;
    ZADWindowButton* m_min;
    ZADWindowButton* m_zoom;
    bool m_mouseInside = false;
};
