#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A tile's title: its label in capitals, bold, blue, centred.
class StatInterfaceHeaderView : public QWidget {
    Q_OBJECT
public:
    static QColor titleColor() { return QColor::fromRgbF(0.168f, 0.729f, 0.988f); }

    explicit StatInterfaceHeaderView(QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
};
