/*
 * Measures text runs with font metrics and lays them out with a QTextLayout for wrapping and
 * painting. The one-line numbers are sums or maxima over the runs, while layoutOf joins the runs
 * into one string with a format range for each. drawLine shortens its text through elided before
 * layout, and drawWrapped hands the line it has to cut back to drawLine. No layout is kept between
 * calls, so a changed run or alignment needs no invalidation.
 */
#include "kit/AttributedString.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <memory>

namespace {

// The line width used when the caller sets no limit. wrappedSize reads natural text widths, so
// this number does not show in its result.
constexpr qreal unlimited = 1.0e6;

// Format ranges are positions in the joined string, so start has to advance by each run's length:
// runs "ab" and "cde" give the ranges 0 to 2 and 2 to 5.
std::unique_ptr<QTextLayout> layoutOf(const AttributedString& text, qreal width, bool wrap) {
    const auto& runs = text.runs();
    auto layout = std::make_unique<QTextLayout>(text.string(), runs.empty() ? QFont() : runs.front().font);
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const AttributedString::Run& run : runs) {
        QTextCharFormat format;
        format.setFont(run.font);
        format.setForeground(run.color);
        formats.append({start, int(run.text.size()), format});
        start += int(run.text.size());
    }
    layout->setFormats(formats);
    QTextOption option(qtAlignment(text.alignment()));
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // Has to come before height() is read below, so that the leading is part of the distance
        // to the next line.
        line.setLeadingIncluded(true);
        line.setLineWidth(width > 0 ? width : unlimited);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

// The wrapping and clipping modes give ElideNone, which elided takes as a request to leave the
// text whole.
Qt::TextElideMode elideMode(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::TruncateHead:
        return Qt::ElideLeft;
    case LineBreakMode::TruncateTail:
        return Qt::ElideRight;
    case LineBreakMode::TruncateMiddle:
        return Qt::ElideMiddle;
    default:
        return Qt::ElideNone;
    }
}

} // namespace

AttributedString::AttributedString(const QString& text, const QFont& font, const QColor& color,
                                   TextAlignment alignment)
    : m_alignment(alignment) {
    // Even an empty text makes a run, so isEmpty() is false afterwards: it counts runs, not
    // characters.
    append(text, font, color);
}

AttributedString& AttributedString::append(const QString& text, const QFont& font, const QColor& color) {
    m_runs.push_back({text, font, color});
    return *this;
}

QString AttributedString::string() const {
    QString text;
    for (const Run& run : m_runs)
        text += run.text;
    return text;
}

qreal AttributedString::width() const {
    qreal width = 0;
    for (const Run& run : m_runs)
        width += QFontMetricsF(run.font).horizontalAdvance(run.text);
    return width;
}

// The runs share a baseline, so the two maxima are taken apart and may come from different fonts.
// Runs reaching 12 up and 3 down, and 9 up and 5 down, need 12 + 5 = 17, more than either run
// alone.
qreal AttributedString::lineHeight() const {
    qreal ascent = 0;
    qreal below = 0;
    for (const Run& run : m_runs) {
        const QFontMetricsF metrics(run.font);
        ascent = std::max(ascent, metrics.ascent());
        below = std::max(below, metrics.descent() + metrics.leading());
    }
    return ascent + below;
}

qreal AttributedString::ascent() const {
    qreal ascent = 0;
    for (const Run& run : m_runs)
        ascent = std::max(ascent, QFontMetricsF(run.font).ascent());
    return ascent;
}

qreal AttributedString::descent() const {
    qreal descent = 0;
    for (const Run& run : m_runs)
        descent = std::max(descent, QFontMetricsF(run.font).descent());
    return descent;
}

// The width returned is that of the widest line, which can be less than the width asked for.
QSizeF AttributedString::wrappedSize(qreal width) const {
    if (m_runs.empty())
        return {0, 0};
    const auto layout = layoutOf(*this, width, true);
    qreal widest = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
        widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    return {widest, layout->boundingRect().height()};
}

AttributedString AttributedString::elided(qreal width, LineBreakMode mode) const {
    const Qt::TextElideMode elide = elideMode(mode);
    // The metrics of one font do the shortening, so text of several runs comes back whole in every
    // mode.
    if (elide == Qt::ElideNone || m_runs.size() != 1 || this->width() <= width)
        return *this;
    const Run& run = m_runs.front();
    return AttributedString(QFontMetricsF(run.font).elidedText(run.text, elide, width), run.font, run.color,
                            m_alignment);
}

void AttributedString::drawLine(QPainter& painter, const QPointF& baseline, qreal width,
                                LineBreakMode mode) const {
    if (m_runs.empty())
        return;
    const AttributedString shown = elided(width, mode);
    // Without a positive width the line is as wide as its text, which leaves alignment no spare
    // room to shift it.
    const auto layout = layoutOf(shown, width > 0 ? width : shown.width(), false);
    if (layout->lineCount() == 0)
        return;
    const QTextLine line = layout->lineAt(0);
    // The layout draws from its top, so the ascent is taken off: a baseline at y 20 with an ascent
    // of 12 starts the layout at 8.
    layout->draw(&painter, QPointF(baseline.x(), baseline.y() - line.ascent()));
}

void AttributedString::drawWrapped(QPainter& painter, const QRectF& rect, bool truncateLastLine) const {
    if (m_runs.empty())
        return;
    const auto layout = layoutOf(*this, rect.width(), true);
    int shown = 0;
    // Counts the lines that fit, with half a unit of tolerance for fractional heights. Three lines
    // of 15 end at 45: they all fit a height of 44.6, but only two fit a height of 44.
    while (shown < layout->lineCount() && layout->lineAt(shown).rect().bottom() <= rect.height() + 0.5)
        ++shown;
    // When not even the first line fits, the whole layout is drawn too, and the clip leaves its
    // upper part visible.
    if (shown == layout->lineCount() || !truncateLastLine || shown == 0) {
        painter.save();
        painter.setClipRect(rect);
        layout->draw(&painter, rect.topLeft());
        painter.restore();
        return;
    }
    // The lines before the last that fits, then that line and the rest cut to one line.
    for (int i = 0; i < shown - 1; ++i)
        layout->lineAt(i).draw(&painter, rect.topLeft());
    const QTextLine last = layout->lineAt(shown - 1);
    const Run& run = m_runs.front();
    // The remaining text becomes a single run in the first run's font and colour, because elided
    // shortens nothing else.
    const AttributedString rest(string().mid(last.textStart()), run.font, run.color, m_alignment);
    rest.drawLine(painter, rect.topLeft() + QPointF(0, last.y() + last.ascent()), rect.width(),
                  LineBreakMode::TruncateTail);
}

// Natural shares the default with Left.
Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Right:
        return Qt::AlignRight;
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Justified:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}
