/*
 * Lays out one row at fixed coordinates, with the title and size caption on the left and the
 * control on the right. The row leaves the caption empty and hands it to the control, whose
 * updateState writes the text.
 */
#include "shell/ServerSettingsRow.h"

#include "kit/InterfaceFonts.h"

namespace {

constexpr int inset = 30;

} // namespace

ServerSettingsRow::ServerSettingsRow(const QString& title, const QString& preferenceKey, int segments,
                                     int width, QWidget* parent)
    : QWidget(parent) {
    resize(width, height);
    const int controlWidth = segments == 3 ? ServerSettingsSegmentedControl::threePositionWidth
                                           : ServerSettingsSegmentedControl::twoPositionWidth;
    m_segment = new ServerSettingsSegmentedControl(controlWidth, this);
    m_segment->setSegments(segments);
    m_segment->setPreferenceKey(preferenceKey);
    // Measured by the wider control in both cases, so that rows line up: in a row 400 wide, either
    // kind starts at 400 - 30 - 166 = 204.
    m_segment->move(width - inset - ServerSettingsSegmentedControl::threePositionWidth, 0);

    m_titleLabel = new NSLabel(this);
    m_titleLabel->setFont(systemFontOfSize(14));
    m_titleLabel->setTextColor(QColor::fromRgbF(0.8, 0.8, 0.8));
    m_titleLabel->setText(title);
    m_titleLabel->setGeometry(inset, 2, 120, 20);

    auto* sizeLabel = new NSLabel(this);
    sizeLabel->setFont(systemFontOfSize(11));
    sizeLabel->setTextColor(QColor::fromRgbF(0.168, 0.729, 0.988));
    sizeLabel->setGeometry(inset, 21, 120, 16);
    m_segment->setSizeLabel(sizeLabel);
}
