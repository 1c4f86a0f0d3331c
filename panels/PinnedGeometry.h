#pragma once

#include "panels/PinRule.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// The pin rules of one container's child views, applied whenever the container changes size (and at once
// when a rule changes), so that the views follow the container as the rules say.
class PinnedGeometry : public QObject {
    Q_OBJECT
public:
    // The container's rules, made on first use and owned by the container.
    static PinnedGeometry& of(QWidget* container);

    // The view's rule, for the caller to fill; the view becomes a child of the container.
    PinRule& rule(QWidget* view);
    // Frames every live view by its rule.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PinnedGeometry(QWidget* container);

    struct Pinned {
        QPointer<QWidget> view;
        PinRule rule;
    };
    QWidget* m_container;
    std::vector<Pinned> m_pinned;
};
