#include "TestSupport.h"
#include "kit/AnimatedImageView.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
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
    EXPECT_EQ(connecting.animationImageView()->animationImages().size(), 20);
    EXPECT_EQ(connecting.animationImageView()->image().name(), "dish-anim-1");
    EXPECT_EQ(connecting.animationImageView()->animationDuration(), 0.5);

    EXPECT_FALSE(InterfaceFiles::load("Welcome", connecting));
    EXPECT_FALSE(InterfaceFiles::load("NoSuchFile", welcome));
}

TEST(FixedPages, OnlyALongHeadlineTakesTheLargeThinFont) {
    WelcomeViewController page("Welcome");
    NSLabel* headline = page.welcome();
    const QFont own = systemFontOfSize(20);

    headline->setFont(own);
    headline->setText("0123456789");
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
    navigation.removeAllViewControllers();
    navigation.pushViewController(&page, 0);
    TestSupport::spin(80);
    EXPECT_TRUE(dish->isAnimating());

    navigation.removeAllViewControllers();
    EXPECT_TRUE(dish->isAnimating());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !dish->isAnimating(); }));
}

TEST(FixedPages, RetryAndCancelOfAServerThatIsGoneDoNothing) {
    ConnectingErrorViewController page("ConnectingError");
    page.uuid = "gone";
    QStringList asked;
    page.serverWithUUID = [&](const QString& uuid) -> ServerCore* {
        asked << uuid;
        return nullptr;
    };
    page.retry();
    page.cancel();
    EXPECT_EQ(asked, QStringList({"gone", "gone"}));
}
