#pragma once

#include <QLineEdit>

// A text field that translates its own text and placeholder once it is built.
class LocalizableTextField : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    // For a field built as an interface file builds it, after its texts are set.
    void awakeFromNib();
};
