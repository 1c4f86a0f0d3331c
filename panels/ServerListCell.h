#pragma once

#include "kit/AnimatedImageView.h"
#include "kit/ImageView.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"

#include <QPointer>
#include <QString>

class QMenu;

// One server's row in the sidebar: the computer icon, the name, and at the right edge the eject button,
// the connecting spinner, the status icon and the Bonjour badge, packed from the right as they are shown.
// A click that starts and ends on the row performs its action; a right-click (or Control-click) offers to
// edit or delete a server entered by hand. The server makes the row and keeps it current.
class ServerListCell : public NSViewColored {
    Q_OBJECT
public:
    explicit ServerListCell(QWidget* parent = nullptr);
    ~ServerListCell() override;

    NSLabel* label() const { return m_label; }
    ImageView* computerIcon() const { return m_computerIcon; }
    ImageView* bonjourIcon() const { return m_bonjourIcon; }
    // Always hidden: their tap actions feed the context menu.
    VNKButton* editButton() const { return m_editButton; }
    VNKButton* deleteButton() const { return m_deleteButton; }

    // Made by the server; the row takes them in.
    ImageView* statusIcon() const { return m_statusIcon; }
    void setStatusIcon(ImageView* icon);
    AnimatedImageView* connectingSpinner() const { return m_connectingSpinner; }
    void setConnectingSpinner(AnimatedImageView* spinner);
    VNKButton* ejectButton() const { return m_ejectButton; }
    void setEjectButton(VNKButton* button);

    int index = 0;
    bool showingEject = false;
    QString uuid;
    qint64 eventNumber = 0;

    // Packs the shown icons from the right edge and gives the name what is left.
    void updateIconPositions();
    // The context menu, for a server entered by hand only (none otherwise); the caller owns it.
    QMenu* makeContextMenu();
    // Asks the row's server to delete itself (after the user confirms).
    void deleteServer();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showContextMenu(const QPoint& globalPosition);
    // Takes in a view the server made, hidden, at the icons' height.
    template <class View> void adopt(QPointer<View>& slot, View* view, int x);

    QPointer<NSLabel> m_label;
    QPointer<ImageView> m_computerIcon;
    QPointer<ImageView> m_bonjourIcon;
    QPointer<ImageView> m_statusIcon;
    QPointer<AnimatedImageView> m_connectingSpinner;
    QPointer<VNKButton> m_ejectButton;
    QPointer<VNKButton> m_editButton;
    QPointer<VNKButton> m_deleteButton;
    qint64 m_pressedEvent = -1;
};
