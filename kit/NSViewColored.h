#pragma once

#include "kit/KitImage.h"
#include "kit/VNKTargetItem.h"

#include <QColor>
#include <QMarginsF>
#include <QWidget>

// The plain view of the program: a background colour under whatever subclasses and subviews draw, an
// optional click action, and a switch that swallows clicks. With an action, a press is swallowed and every
// release performs it, wherever the pointer went; without one, clicks go on to the view behind.
class NSViewColored : public QWidget {
    Q_OBJECT

public:
    explicit NSViewColored(QWidget* parent = nullptr);
    ~NSViewColored() override;

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    bool blockClicks() const { return m_blockClicks; }
    void setBlockClicks(bool block) { m_blockClicks = block; }

    // Kept for the owner; they change nothing of what the view shows.
    QMarginsF insets() const { return m_insets; }
    void setInsets(const QMarginsF& insets) { m_insets = insets; }
    KitImage image() const { return m_image; }
    void setImage(const KitImage& image);

    const VNKTargetItem& action() const { return m_action; }
    void setAction(const VNKTargetItem& action) { m_action = action; }

    // Whether the view measures y downwards from its top, as Qt does, or upwards from its bottom.
    virtual bool isFlipped() const { return false; }
    // A rectangle of this view's own coordinates in Qt's.
    QRectF toQt(const QRectF& rect) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_backgroundColor = Qt::transparent;
    bool m_blockClicks = false;
    QMarginsF m_insets;
    KitImage m_image;
    VNKTargetItem m_action;
};

// A rectangle measured upwards from the bottom of a container of that height, measured downwards.
QRectF flippedRect(const QRectF& rect, qreal containerHeight);
