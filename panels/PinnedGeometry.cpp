/*
 * Keeps the pin rules of one container and frames its child views by them. of() finds or creates
 * the single instance, rule() hands out a view's entry to fill, and apply() must follow for the
 * change to show. After that the event filter calls apply() on each resize of the container.
 */
#include "panels/PinnedGeometry.h"

#include <QEvent>

#include <algorithm>

PinnedGeometry::PinnedGeometry(QWidget* container) : QObject(container), m_container(container) {
    container->installEventFilter(this);
}

PinnedGeometry& PinnedGeometry::of(QWidget* container) {
    // Only direct children are searched, since a nested container may have a PinnedGeometry of its
    // own.
    auto* existing = container->findChild<PinnedGeometry*>(QString(), Qt::FindDirectChildrenOnly);
    return existing ? *existing : *new PinnedGeometry(container);
}

PinRule& PinnedGeometry::rule(QWidget* view) {
    // Dropping dead entries and appending new ones can move the rest, so a returned reference
    // holds only until the next rule() call.
    std::erase_if(m_pinned, [](const Pinned& pinned) { return pinned.view.isNull(); });
    if (view->parentWidget() != m_container) {
        view->setParent(m_container);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        view->show();
    }
    const auto found = std::find_if(m_pinned.begin(), m_pinned.end(),
                                    [view](const Pinned& pinned) { return pinned.view == view; });
    if (found != m_pinned.end())
        return found->rule;
    return m_pinned.emplace_back(Pinned{view, {}}).rule;
}

void PinnedGeometry::apply() {
    const QSize size = m_container->size();
    for (const Pinned& pinned : m_pinned) {
        // A view that moved to another container keeps its rule here but is placed by its new one.
        if (pinned.view && pinned.view->parentWidget() == m_container)
            pinned.view->setGeometry(pinnedFrame(pinned.rule, size, pinned.view->geometry()));
    }
}

bool PinnedGeometry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_container && event->type() == QEvent::Resize)
        apply();
    // The event is only observed; returning true would keep it from the container.
    return false;
}
