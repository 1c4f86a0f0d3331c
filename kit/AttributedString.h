#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// The text alignments and line break modes of the interface, by the numbers its views store.
enum class TextAlignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };
enum class LineBreakMode {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5
};

// Text made of runs, each with its font and colour, aligned as a whole. It draws on one line from a
// baseline, or wrapped into a rectangle from its top.
class AttributedString {
public:
    struct Run {
        QString text;
        QFont font;
        QColor color;
    };

    AttributedString() = default;
    AttributedString(const QString& text, const QFont& font, const QColor& color,
                     TextAlignment alignment = TextAlignment::Left);

    AttributedString& append(const QString& text, const QFont& font, const QColor& color);
    void setAlignment(TextAlignment alignment) { m_alignment = alignment; }
    TextAlignment alignment() const { return m_alignment; }

    bool isEmpty() const { return m_runs.empty(); }
    QString string() const;
    const std::vector<Run>& runs() const { return m_runs; }

    // One line: its width, and its height with the fonts' leading; the descent lies below the baseline.
    qreal width() const;
    qreal lineHeight() const;
    qreal ascent() const;
    qreal descent() const;
    // Wrapped at words into the width (no limit when 0): the size of all its lines.
    QSizeF wrappedSize(qreal width) const;

    // One line whose baseline starts at the point, aligned within the width and cut to it by the mode.
    void drawLine(QPainter& painter, const QPointF& baseline, qreal width, LineBreakMode mode) const;
    // Wrapped at words into the rectangle from its top; with truncation the last line that fits ends in
    // an ellipsis when more text follows.
    void drawWrapped(QPainter& painter, const QRectF& rect, bool truncateLastLine) const;

private:
    AttributedString elided(qreal width, LineBreakMode mode) const;

    std::vector<Run> m_runs;
    TextAlignment m_alignment = TextAlignment::Left;
};

Qt::Alignment qtAlignment(TextAlignment alignment);
