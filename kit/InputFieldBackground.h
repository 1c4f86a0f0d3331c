#pragma once

#include <QWidget>

// The background behind a text field: a stretched field image, dark, or marked as an error. The flags
// are stored only; the owner asks for a redraw.
class InputFieldBackground : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // "input22-dark" when dark, else "input-error" on an error, else "input".
    static const char* imageName(bool dark, bool error);

    bool error() const { return m_error; }
    void setError(bool error) { m_error = error; }
    bool hasButton() const { return m_hasButton; }
    void setHasButton(bool hasButton) { m_hasButton = hasButton; }
    bool dark() const { return m_dark; }
    void setDark(bool dark) { m_dark = dark; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_error = false;
    bool m_hasButton = false;
    bool m_dark = false;
};
