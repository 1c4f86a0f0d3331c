/*
 * Holds the widgets of one page and destroys them with it. Each sits in a QPointer, so a widget
 * that its parent has already deleted reads as null here and deleting it again does nothing. The
 * setters swap parts in and out.
 */
#include "panels/VKViewController.h"

#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"

#include <utility>

VKViewController::VKViewController(QObject* parent)
    : QObject(parent)
    , m_view(new NSViewColored)
    , m_label(new NSLabel)
    , m_back(new VKNavigationBackButton) {
    // A widget without a parent starts at a default size of its own, which size() would report as
    // the page's height.
    m_view->resize(0, 0);
    m_label->setGeometry(0, 0, 0, 44);
    m_label->setFont(interfaceBoldFont(16));
    m_label->setTextColor(Qt::white);
    m_label->setAlignment(TextAlignment::Center);
}

VKViewController::~VKViewController() {
    delete m_view;
    // The label lives in the navigation bar while the page is shown, and with the page otherwise; the back
    // button wherever its owner put it.
    delete m_label;
    delete m_back;
}

void VKViewController::setView(QWidget* view) {
    // Without this check the view passed in would be deleted and then stored.
    if (view == m_view)
        return;
    delete m_view;
    m_view = view;
}

void VKViewController::setTitle(const QString& title) {
    // QString compares null and empty as equal, so a first null title emits nothing.
    const QString old = std::exchange(m_title, title.isNull() ? QString("") : title);
    m_label->setText(m_title);
    if (m_title != old)
        emit titleChanged();
}

QWidget* VKViewController::navigationCenterView() const {
    return m_centerView ? m_centerView.data() : static_cast<QWidget*>(m_label.data());
}

void VKViewController::replaceButton(QPointer<VKNavigationButtonItem>& slot, VKNavigationButtonItem* button) {
    if (slot && slot != button) {
        slot->setParent(nullptr);
        // Deleted only from the event loop, so a button may be replaced from its own click
        // handler.
        slot->deleteLater();
    }
    slot = button;
}

void VKViewController::setLeftButton(VKNavigationButtonItem* button) {
    replaceButton(m_leftButton, button);
}

void VKViewController::setRightButton(VKNavigationButtonItem* button) {
    replaceButton(m_rightButton, button);
}

float VKViewController::size() const {
    return m_view ? static_cast<float>(m_view->height()) : 0.0f;
}
