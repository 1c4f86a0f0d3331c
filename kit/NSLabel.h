#pragma once

#include "kit/AttributedString.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

// A view that is told when one of its labels grew wider than any text it showed before.
class LabelLayoutReceiver {
public:
    virtual ~LabelLayoutReceiver() = default;
    virtual void layoutView() = 0;
};

// The text view of every window: one plain or attributed text with its own font, colours, alignment and
// line break mode. It measures itself, and can report the largest size it has had, so that rows of
// changing values do not shrink and jitter. Its measurements are in the view's own coordinates, which run
// upwards from its bottom: one line of text stands on a baseline at the measured offset above the bottom.
class NSLabel : public QWidget {
    Q_OBJECT

public:
    explicit NSLabel(QWidget* parent = nullptr);

    static QFont defaultFont();
    static QColor defaultTextColor();
    static QColor defaultBackgroundColor();

    QString text() const { return m_text; }
    // Each of the two texts clears the other.
    void setText(const QString& text);
    const AttributedString& attributedText() const { return m_attributedText; }
    void setAttributedText(const AttributedString& text);

    QFont font() const { return m_font; }
    // A null font gives the default font.
    void setFont(const std::optional<QFont>& font);
    QColor textColor() const { return m_textColor; }
    // An invalid colour gives black.
    void setTextColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    // An invalid colour gives the window background colour; a new label is clear.
    void setBackgroundColor(const QColor& color);

    int numberOfLines() const { return m_numberOfLines; }
    // 0 wraps the text from the top of the view; any other number draws one line.
    void setNumberOfLines(int lines) { m_numberOfLines = lines; }
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    qreal preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(qreal width) { m_preferredMaxLayoutWidth = width; }

    bool notifySuperview() const { return m_notifySuperview; }
    void setNotifySuperview(bool notify) { m_notifySuperview = notify; }
    bool useLargestSize() const { return m_useLargestSize; }
    void setUseLargestSize(bool use) { m_useLargestSize = use; }
    QSizeF largestSize() const { return m_largestSize; }
    void setLargestSize(const QSizeF& size) { m_largestSize = size; }

    // The text's rectangle: its origin is the baseline's offset for one line, the size rounded up. Kept
    // until the font, alignment or line break mode changes (or a text, with the largest size in use).
    QRectF drawingRect() const;
    // The size of the text as one line.
    QSizeF sizeWithAttributes() const;
    void sizeToFit();
    QSizeF intrinsicContentSize() const;
    void invalidateIntrinsicContentSize();
    qreal baselineOffsetFromBottom() const;
    bool isOpaque() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text to draw, with the label's attributes when it is plain.
    AttributedString shownText() const;
    void textChanged();

    QString m_text;
    AttributedString m_attributedText;
    QFont m_font;
    QColor m_textColor;
    QColor m_backgroundColor;
    int m_numberOfLines = 1;
    TextAlignment m_alignment = TextAlignment::Left;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncateTail;
    qreal m_preferredMaxLayoutWidth = 0;
    bool m_notifySuperview = false;
    bool m_useLargestSize = false;
    QSizeF m_largestSize{0, 0};
    mutable QRectF m_drawingRect;
};
