#pragma once

#include <QWidget>

// The About window's backdrop.
class AboutBackground : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
