#pragma once

#include "kit/NSLabel.h"
#include "kit/VNKTargetItem.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>

// The display-mode control of one panel: off, small and, when it is 166 wide, large. Only the picture of
// the chosen position shows; the others shrink into their places. A click picks the position under the
// pointer (by thirds, or by halves for two positions) and performs the tap action; the size label beside it
// names the size.
class ServerSettingsSegmentedControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int threePositionWidth = 166;
    static constexpr int twoPositionWidth = 114;
    static constexpr int animationMilliseconds = 250;

    // Made at its final width: the width decides the background and whether there is a large position.
    explicit ServerSettingsSegmentedControl(int width, QWidget* parent = nullptr);

    // The position a click at x picks on a control of that width with that many positions.
    static int positionAt(qreal x, int width, int segments);

    int segments() const { return m_segments; }
    void setSegments(int segments) { m_segments = segments; }
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    // Shows the selected position and names it: off, small or large.
    void updateState();
    // How large each position's picture is drawn now: off, small, large.
    const std::array<qreal, 3>& scales() const { return m_scales; }

    bool isHighlighted() const { return m_highlighted; }
    bool isMouseInView() const { return m_mouseInView; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const VNKTargetItem& tapaction() const { return m_tapaction; }
    void setTapaction(const VNKTargetItem& action) { m_tapaction = action; }
    QString preferenceKey() const { return m_preferenceKey; }
    void setPreferenceKey(const QString& key) { m_preferenceKey = key; }
    NSLabel* sizeLabel() const { return m_sizeLabel; }
    void setSizeLabel(NSLabel* label) { m_sizeLabel = label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setMouseInView(bool inside);

    int m_segments = 2;
    int m_selectedIndex = 0;
    bool m_highlighted = false;
    bool m_mouseInView = false;
    bool m_enabled = true;
    VNKTargetItem m_tapaction;
    QString m_preferenceKey;
    QPointer<NSLabel> m_sizeLabel;
    std::array<qreal, 3> m_scales{1, 0, 0};
    std::array<qreal, 3> m_from{1, 0, 0};
    QVariantAnimation m_animation;
};
