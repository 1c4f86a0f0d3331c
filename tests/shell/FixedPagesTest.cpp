/*
 * Checks the pages that are filled from interface files: loading them, fitting the welcome
 * headline, turning the dish and acting on the two buttons of the error page. Pages are built with
 * the name of their file and then driven directly. The dish test runs on real time with a
 * shortened stop delay, and the button test swaps in a server manager that records calls instead
 * of carrying them out.
 */
#include "TestSupport.h"
#include "connection/ServerCore.h"
#include "connection/ServerManagerCore.h"
#include "kit/AnimatedImageView.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "platform/UserDefaults.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/InterfaceFiles.h"
#include "shell/VKNavigationController.h"
#include "shell/WelcomeViewController.h"

#include <gtest/gtest.h>

TEST(FixedPages, InterfaceFilesAreFoundByNameForTheirOwnKindOfPage) {
    WelcomeViewController welcome("Welcome");
    EXPECT_NE(welcome.welcome(), nullptr);
    EXPECT_NE(welcome.line1(), nullptr);
    EXPECT_NE(welcome.line2(), nullptr);

    ConnectingErrorViewController connecting("ConnectingError");
    EXPECT_NE(connecting.button(), nullptr);
    EXPECT_NE(connecting.line1(), nullptr);
    ASSERT_NE(connecting.animationImageView(), nullptr);
    // Twenty frames in 0.5 seconds give each frame 25 ms.
    EXPECT_EQ(connecting.animationImageView()->animationImages().size(), 20);
    EXPECT_EQ(connecting.animationImageView()->image().name(), "dish-anim-1");
    EXPECT_EQ(connecting.animationImageView()->animationDuration(), 0.5);

    // The file exists, but it belongs to another kind of page, so loading it here has to fail just
    // like a missing name.
    EXPECT_FALSE(InterfaceFiles::load("Welcome", connecting));
    EXPECT_FALSE(InterfaceFiles::load("NoSuchFile", welcome));
}

TEST(FixedPages, OnlyALongHeadlineTakesTheLargeThinFont) {
    WelcomeViewController page("Welcome");
    NSLabel* headline = page.welcome();
    const QFont own = systemFontOfSize(20);

    // Ten characters still keep the label's own font; the eleventh, added below, switches it to 40
    // points thin.
    headline->setFont(own);
    headline->setText("0123456789");
    // Called by hand because the headline is fitted here, not when its text is set.
    page.awakeFromNib();
    EXPECT_EQ(headline->font(), own);
    EXPECT_EQ(headline->size(), headline->intrinsicContentSize().toSize());

    headline->setText("01234567890");
    page.awakeFromNib();
    EXPECT_EQ(headline->font(), systemFontOfSize(40, QFont::Thin));
}

TEST(FixedPages, TheDishKeepsTurningWhenThePageComesBackInTime) {
    VKNavigationController navigation;
    ConnectingErrorViewController page("ConnectingError");
    page.stopDelay = std::chrono::milliseconds(30);
    AnimatedImageView* dish = page.animationImageView();

    navigation.pushViewController(&page, 0);
    dish->startAnimating();
    // Taking the page away leaves the dish turning for stopDelay. Coming back within those 30 ms
    // has to cancel the pending stop, which the 80 ms spin would otherwise reveal.
    navigation.removeAllViewControllers();
    navigation.pushViewController(&page, 0);
    TestSupport::spin(80);
    EXPECT_TRUE(dish->isAnimating());

    navigation.removeAllViewControllers();
    EXPECT_TRUE(dish->isAnimating());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !dish->isAnimating(); }));
}

namespace {

// Notes what the page asks of the server list.
class RecordingManager : public ServerManagerCore {
public:
    using ServerManagerCore::ServerManagerCore;
    // Neither override calls the base class, so nothing is connected or ejected.
    void selectServer(ServerCore* server) override { events << "select " + server->uuid(); }
    void serverDidEject(ServerCore* server) override { events << "eject " + server->uuid(); }
    QStringList events;
};

} // namespace

TEST(FixedPages, RetryConnectsAndCancelEjectsThePagesServerWhileItExists) {
    UserDefaults defaults(TestSupport::freshFolder("fixed-pages") + "/defaults.json");
    RecordingManager manager(defaults);
    ServerCore here({{"uuid", "here"}, {"name", "Here"}, {"address", "127.0.0.1"}, {"port", "1"}}, &manager);
    ConnectingErrorViewController page("ConnectingError");
    page.serverWithUUID = [&](const QString& uuid) { return uuid == "here" ? &here : nullptr; };

    page.uuid = "here";
    page.retry();
    page.cancel();
    EXPECT_EQ(manager.events, QStringList({"select here", "eject here"}));

    // A server deleted meanwhile: the buttons do nothing at all.
    page.uuid = "gone";
    page.retry();
    page.cancel();
    EXPECT_EQ(manager.events, QStringList({"select here", "eject here"}));
}
