// The sidebar row: icons packed from the right, clicks that start and end on the row, and the context
// menu of servers entered by hand; and how the server keeps its row current through a connection.
#include "panels/ServerListCell.h"

#include "ServerFixture.h"
#include "connection/BonjourService.h"
#include "kit/AnimatedImageView.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Sends the press and the release straight to the widget, so the release reaches it even when its
// position lies outside, as it does for a row that holds the mouse grab. Both are handled before
// this returns, so a test can check the outcome at once.
void click(QWidget& widget, QPointF press, QPointF release, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent down(QEvent::MouseButtonPress, press, widget.mapToGlobal(press), button, button, modifiers);
    QCoreApplication::sendEvent(&widget, &down);
    // No button is held any more after the release, hence NoButton for the state while the button
    // that changed is still named.
    QMouseEvent up(QEvent::MouseButtonRelease, release, widget.mapToGlobal(release), button, Qt::NoButton,
                   modifiers);
    QCoreApplication::sendEvent(&widget, &up);
}

// The numbers follow from a 5 pixel right margin and 24 pixels per shown icon. With no icon the
// name loses 44 + 5 = 49 pixels; with three it loses 49 + 3 * 24 = 121. The rightmost icon starts
// 28 pixels before the edge: 250 - 28 = 222, then 198 and 174.
TEST(ServerListCell, PacksTheShownIconsFromTheRightAndNarrowsTheName) {
    ServerListCell row;
    row.setEjectButton(new VNKButton);
    row.setConnectingSpinner(new AnimatedImageView);
    row.setStatusIcon(new ImageView);
    row.updateIconPositions();
    EXPECT_EQ(row.label()->geometry(), QRect(44, 4, 250 - 49, 20));

    row.ejectButton()->show();
    row.connectingSpinner()->show();
    row.statusIcon()->show();
    row.updateIconPositions();
    EXPECT_EQ(row.ejectButton()->x(), 222);
    EXPECT_EQ(row.connectingSpinner()->x(), 198);
    EXPECT_EQ(row.statusIcon()->x(), 174);
    EXPECT_EQ(row.label()->width(), 250 - 121);

    // Qt holds back the resize event of a hidden widget, so the row is shown first; the resize
    // then has to move the icons without a call to updateIconPositions.
    row.show();
    row.resize(300, 32);
    EXPECT_EQ(row.ejectButton()->x(), 272);
    EXPECT_EQ(row.label()->width(), 300 - 121);
}

TEST(ServerListCell, SelectsOnlyWhenTheClickEndsOnTheRow) {
    ServerListCell row;
    int selections = 0;
    row.setAction(VNKTargetItem(&row, [&selections](const QVariant&) { ++selections; }));
    // The row is 250 wide, so a release at x = 400 is outside it and the press is dropped.
    click(row, QPointF(10, 10), QPointF(400, 10));
    EXPECT_EQ(selections, 0);
    click(row, QPointF(10, 10), QPointF(20, 12));
    EXPECT_EQ(selections, 1);
    // A release without a press of its own: it would count if the finished click before it had
    // left the row pressed.
    QMouseEvent stray(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &stray);
    EXPECT_EQ(selections, 1);
    click(row, QPointF(10, 10), QPointF(10, 10), Qt::RightButton);
    EXPECT_EQ(selections, 1);
}

class ServerRow : public ServerFixture {};

TEST_F(ServerRow, MenuOnlyForServersEnteredByHand) {
    // The caller owns the menu, and gets null for a server that has none.
    std::unique_ptr<QMenu> menu(server->sourceListItem()->makeContextMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Edit Server...");
    // Triggering runs the action's handler directly, so the menu need not be opened. Each request
    // must arrive once and carry this very server.
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(interface.edited, QList<Server*>{server.get()});
    EXPECT_EQ(interface.deletionRequests, QList<Server*>{server.get()});

    BonjourService service;
    service.name = "sim";
    service.txtRecord.insert("name", "Simulated");
    auto bonjour = makeServer({{"service", QVariant::fromValue(service)}});
    EXPECT_EQ(bonjour->sourceListItem()->makeContextMenu(), nullptr);
    EXPECT_FALSE(bonjour->sourceListItem()->bonjourIcon()->isHidden());
}

TEST_F(ServerRow, FollowsTheConnection) {
    ServerListCell* row = server->sourceListItem();
    server->connecting();
    // isHidden() reports what the row decided for the icon, whether or not the row itself is on
    // screen.
    EXPECT_FALSE(row->connectingSpinner()->isHidden());
    EXPECT_TRUE(row->connectingSpinner()->isAnimating());
    EXPECT_FALSE(row->ejectButton()->isHidden());
    EXPECT_TRUE(row->showingEject);

    server->requestPasscode(0);
    EXPECT_TRUE(row->connectingSpinner()->isHidden());
    EXPECT_EQ(server->statusTag(), Server::PasscodeStatus);
    EXPECT_EQ(row->statusIcon()->image().name(), "sourcelist-dark-icon-passcode");
    server->didSelect();
    EXPECT_EQ(row->statusIcon()->image().name(), "sourcelist-dark-icon-passcode-sel");

    server->passcodeCancelled();
    EXPECT_TRUE(row->statusIcon()->isHidden());
    // The server is still selected from didSelect above, so the new status icon takes the "-sel"
    // variant too.
    server->failedToConnect();
    EXPECT_EQ(row->statusIcon()->image().name(), "sourcelist-dark-icon-problem-sel");
    server->disconnected();
    EXPECT_TRUE(row->ejectButton()->isHidden());
    EXPECT_FALSE(row->showingEject);
}

TEST_F(ServerRow, ComputerIconByModelOrPlatform) {
    server->platform = 2;
    server->updateModelIcon();
    EXPECT_EQ(server->sourceListItem()->computerIcon()->image().name(), "sourcelist-dark-icon-linux");
    // Selecting swaps the icon by itself, without another updateModelIcon. The selection then
    // outlasts the change to a platform with no icon of its own.
    server->didSelect();
    EXPECT_EQ(server->sourceListItem()->computerIcon()->image().name(), "sourcelist-dark-icon-linux-sel");
    server->platform = 42;
    server->updateModelIcon();
    EXPECT_EQ(server->sourceListItem()->computerIcon()->image().name(), "sourcelist-dark-icon-generic-sel");
}

} // namespace
