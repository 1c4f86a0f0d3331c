#pragma once

#include "tools/NoodleLineNumberView.h"

#include <QMargins>
#include <QPointer>
#include <QSizeF>
#include <QTextEdit>

// A text view inside its own scroll view, as the results of the network tools are shown: an inset around
// the text, insets around the visible area, and on request a gutter of line numbers at its left.
class NSTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit NSTextView(QWidget* parent = nullptr);

    bool showsLineNumbers() const { return m_ruler != nullptr; }
    // On: a line-number gutter, dark like the pages, at the left of the visible text. Off: none.
    void setShowsLineNumbers(bool shows);
    NoodleLineNumberView* verticalRulerView() const { return m_ruler; }

    // Space around the text inside the document: the width at the left and right, the height above and
    // below.
    void setTextContainerInset(const QSizeF& inset);
    // Space around the visible area, inside the view.
    void setContentInsets(const QMargins& insets);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the visible text and the gutter.
    void tile();

    QPointer<NoodleLineNumberView> m_ruler;
    QMargins m_contentInsets;
};
