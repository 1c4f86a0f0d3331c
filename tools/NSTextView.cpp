/*
 * A text view that lays out its text beside an optional line number gutter. Whatever changes the
 * room for the text, be it the gutter, its thickness, the insets or the view's size, ends in
 * tile(), which sets the viewport margins and places the gutter.
 */
#include "tools/NSTextView.h"

#include "tools/NoodleLineNumberView.h"

#include <QTextFrame>
#include <QTextFrameFormat>

NSTextView::NSTextView(QWidget* parent) : QTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
}

void NSTextView::setShowsLineNumbers(bool shows) {
    if (shows == showsLineNumbers())
        return;
    if (shows) {
        m_ruler = new NoodleLineNumberView(this);
        m_ruler->setBackgroundColor(QColor::fromRgbF(0.121, 0.121, 0.121));
        // The gutter's width can change while it is shown, and the text has to move along with it.
        QObject::connect(m_ruler, &NoodleLineNumberView::ruleThicknessChanged, this, &NSTextView::tile);
        m_ruler->show();
    } else {
        delete m_ruler;
    }
    tile();
}

void NSTextView::setTextContainerInset(const QSizeF& inset) {
    // Lines keep a little padding from the container's sides, as the platform's text containers give them.
    constexpr qreal lineFragmentPadding = 5;
    QTextFrameFormat format = document()->rootFrame()->frameFormat();
    format.setLeftMargin(inset.width() + lineFragmentPadding);
    format.setRightMargin(inset.width() + lineFragmentPadding);
    format.setTopMargin(inset.height());
    format.setBottomMargin(inset.height());
    document()->rootFrame()->setFrameFormat(format);
}

void NSTextView::setContentInsets(const QMargins& insets) {
    m_contentInsets = insets;
    tile();
}

void NSTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    tile();
}

void NSTextView::tile() {
    const int gutter = m_ruler ? m_ruler->ruleThickness() : 0;
    // With a left inset of 10 and a gutter of 40 the text area starts at 50, and the gutter fills
    // the strip from 10 to 50.
    setViewportMargins(m_contentInsets + QMargins(gutter, 0, 0, 0));
    if (!m_ruler)
        return;
    // The gutter runs the full height; its numbers follow the lines inside the insets.
    const QRect area = contentsRect();
    m_ruler->setGeometry(area.left() + m_contentInsets.left(), area.top(), gutter, area.height());
}
