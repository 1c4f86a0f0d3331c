/*
 * Runs a stored selector with its object, but only while the target's guard, here a weak QPointer,
 * reports it alive.
 */
#include "kit/VNKTargetItem.h"

VNKTargetItem::VNKTargetItem(QObject* target, Selector selector, const QVariant& object)
    : m_alive([guard = QPointer<QObject>(target)] { return !guard.isNull(); })
    , m_selector(std::move(selector))
    , m_object(object) {}

bool VNKTargetItem::hasTarget() const {
    return m_alive && m_alive();
}

void VNKTargetItem::performAction() const {
    if (m_selector && hasTarget())
        m_selector(m_object);
}
