#pragma once

#include "kit/NSLabel.h"
#include "shell/ServerSettingsSegmentedControl.h"

#include <QPointer>
#include <QWidget>

// One panel's row of the display settings: the panel's name, the size chosen and the control that chooses
// it. The editor shows the rows of the panels a server has, one under the other from the top it gives.
class ServerSettingsRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 42;

    // A row as wide as its popover; the control has three positions or two.
    ServerSettingsRow(const QString& title, const QString& preferenceKey, int segments, int width,
                      QWidget* parent = nullptr);

    ServerSettingsSegmentedControl* segment() const { return m_segment; }
    NSLabel* titleLabel() const { return m_titleLabel; }
    // The row's distance from the popover's top.
    int top() const { return y(); }
    void setTop(int top) { move(x(), top); }

private:
    QPointer<ServerSettingsSegmentedControl> m_segment;
    QPointer<NSLabel> m_titleLabel;
};
