#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <utility>

// The scroll view of every details page (and of the sidebar): dark, frameless, scrolling vertically only.
// Its document is as wide as the visible area. A page's sections stand in the document one under another
// (StackGeometry), the document ending with the last; otherwise the document is as tall as it says for
// that width (its height for width, or else its own height).
class StatInterfaceScrollView : public QScrollArea {
    Q_OBJECT
public:
    static QColor pageColor() { return QColor::fromRgbF(0.121f, 0.121f, 0.121f); }

    explicit StatInterfaceScrollView(QWidget* parent = nullptr);

    // The sections keep the heights they have now; with `history` the last takes the visible height.
    void setSections(const QList<QWidget*>& sections, bool history);
    // Sizes the document (and places the sections) for the visible area; runs on every resize.
    void fitDocument();
    QSize visibleSize() const;
    // The stretch of the document, top and bottom, that pages of thousands of items make views for: what is
    // in sight and a screen above and below, so that a scroll finds them made.
    std::pair<int, int> spanNearSight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Section {
        QPointer<QWidget> view;
        int height;
    };
    QList<Section> m_sections;
    bool m_history = false;
};
