/*
 * Lays out one sidebar row and turns mouse events into its action. The constructor makes the fixed
 * parts, while the eject button, spinner and status icon come from outside through setters that
 * share adopt(). updateIconPositions() packs the icons that are not hidden against the right edge
 * and leaves the rest to the label, so it has to follow a change of any icon's visibility. The
 * context menu reuses the actions of the edit and delete buttons.
 */
#include "panels/ServerListCell.h"

#include "kit/AnimatedImageView.h"
#include "kit/ImageView.h"
#include "kit/KitImage.h"
#include "kit/MenuStyle.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "kit/VNKImage.h"
#include "panels/PanelKit.h"
#include "platform/Translations.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

constexpr int kIcon = 24;
constexpr int kIconTop = 4;

// Events are numbered so that a release is matched with its own press.
qint64 nextEventNumber() {
    // Shared by all rows and counted from 1, so no press gets -1, the value a release puts into
    // m_pressedEvent.
    static qint64 number = 0;
    return ++number;
}

} // namespace

ServerListCell::ServerListCell(QWidget* parent) : NSViewColored(parent) {
    resize(250, 32);
    const int width = this->width();
    m_label = new NSLabel(this);
    // 8 points above the row's bottom, 20 high.
    m_label->setGeometry(44, height() - 8 - 20, 300, 20);
    m_label->setLineBreakMode(LineBreakMode::TruncateTail);

    m_computerIcon = new ImageView(this);
    m_computerIcon->setGeometry(5, 0, 32, 32);

    m_bonjourIcon = new ImageView(this);
    m_bonjourIcon->setGeometry(width - 38, kIconTop, kIcon, kIcon);
    m_bonjourIcon->setImage(KitImage::named("sourcelist-light-icon-bonjour"));
    m_bonjourIcon->hide();

    m_deleteButton = new VNKButton(this);
    m_deleteButton->setGeometry(0, 0, 32, 32);
    m_deleteButton->setImage(KitImage::named("sourcelist-delete"));
    m_deleteButton->setAlternateImage(KitImage::named("sourcelist-delete"));
    m_deleteButton->hide();

    m_editButton = new VNKButton(this);
    m_editButton->setGeometry(width - 74, 0, 70, 32);
    m_editButton->setTextColor(Qt::white);
    m_editButton->setTitle("Edit");
    m_editButton->setFont(regularDigitFont(14));
    m_editButton->setImage(VNKImage::horizontal(KitImage::named("button-dark"), 20));
    m_editButton->setAlternateImage(VNKImage::horizontal(KitImage::named("button-dark-down"), 20));
    m_editButton->hide();
}

ServerListCell::~ServerListCell() {
    if (m_editButton)
        m_editButton->setTapaction({});
    if (m_deleteButton)
        m_deleteButton->setTapaction({});
}

template <class View> void ServerListCell::adopt(QPointer<View>& slot, View* view, int x) {
    // The row owns what a slot holds, so the earlier widget is deleted. Never pass the widget
    // already in the slot: it would be gone before it is used.
    delete slot;
    slot = view;
    view->setParent(this);
    view->setGeometry(x, kIconTop, kIcon, kIcon);
    view->hide();
}

void ServerListCell::setStatusIcon(ImageView* icon) {
    adopt(m_statusIcon, icon, width() - 69);
}

void ServerListCell::setConnectingSpinner(AnimatedImageView* spinner) {
    adopt(m_connectingSpinner, spinner, width() - 69);
}

void ServerListCell::setEjectButton(VNKButton* button) {
    adopt(m_ejectButton, button, width() - 28);
}

void ServerListCell::updateIconPositions() {
    // For a row 250 wide with eject button and spinner shown, x goes from 246 to 222 for the
    // button and to 198 for the spinner; used is 73 + 24 = 97, so the label is 153 wide and ends
    // at 197.
    int x = width() - 4;
    int used = 49;
    if (m_ejectButton) {
        m_ejectButton->move(width() - 28, m_ejectButton->y());
        // isHidden() is asked because isVisible() would also be false while the row itself is not
        // on screen.
        if (!m_ejectButton->isHidden()) {
            used = 73;
            x -= kIcon;
        }
    }
    for (QWidget* icon :
         {static_cast<QWidget*>(m_connectingSpinner.data()), static_cast<QWidget*>(m_statusIcon.data()),
          static_cast<QWidget*>(m_bonjourIcon.data())}) {
        if (!icon || icon->isHidden())
            continue;
        x -= kIcon;
        icon->move(x, icon->y());
        used += kIcon;
    }
    m_label->setGeometry(44, m_label->y(), std::max(0, width() - used), m_label->height());
}

// The menu has no parent and belongs to the caller; showContextMenu() lets it delete itself on
// closing.
QMenu* ServerListCell::makeContextMenu() {
    if (!m_editButton || m_editButton->tapaction().isNull())
        return nullptr;
    auto* menu = new QMenu;
    menu->setStyleSheet(QString::fromLatin1(menuStyleSheet()));
    // Copied into the entry, which therefore does not need the button once the menu is made.
    const VNKTargetItem edit = m_editButton->tapaction();
    menu->addAction(translatedString("Edit Server..."), menu, [edit] { edit.performAction(); });
    menu->addAction(translatedString("Delete Server..."), this, &ServerListCell::deleteServer);
    return menu;
}

void ServerListCell::deleteServer() {
    if (m_deleteButton)
        m_deleteButton->tapaction().performAction();
}

void ServerListCell::showContextMenu(const QPoint& globalPosition) {
    if (QMenu* menu = makeContextMenu()) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPosition);
    }
}

void ServerListCell::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const bool controlClick =
        event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier);
    // A menu click takes no event number, so it does not ready the row for a release.
    if (event->button() == Qt::RightButton || controlClick) {
        showContextMenu(event->globalPosition().toPoint());
        return;
    }
    eventNumber = nextEventNumber();
    m_pressedEvent = eventNumber;
    update();
}

void ServerListCell::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Each release resets m_pressedEvent, so one without a press of its own does nothing; a
    // release outside the row cancels the click.
    const bool ownPress = m_pressedEvent == eventNumber && m_pressedEvent >= 0;
    m_pressedEvent = -1;
    if (!ownPress || !rect().contains(event->position().toPoint()))
        return;
    update();
    action().performAction();
}

void ServerListCell::resizeEvent(QResizeEvent* event) {
    NSViewColored::resizeEvent(event);
    updateIconPositions();
}
