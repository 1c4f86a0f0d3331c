// Details pages: sections stacked in the scroll view, the history graph filling the visible height.
#include "panels/StatInterfaceScrollView.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

QWidget* sectionOfHeight(int height) {
    auto* section = new QWidget;
    section->resize(320, height);
    return section;
}

// A view with 480 points of visible height and an empty document. The document is set before any
// sections, which become its children.
struct Page {
    StatInterfaceScrollView scroll;

    Page() {
        scroll.setWidget(new QWidget);
        scroll.resize(320, 480);
    }
};

TEST(PageStack, SectionsKeepTheirHeightsFiveApartAndTheDocumentEndsWithTheLast) {
    Page page;
    QWidget* second = sectionOfHeight(35);
    QWidget* third = sectionOfHeight(170);
    page.scroll.setSections({sectionOfHeight(210), second, third}, false);
    EXPECT_EQ(second->geometry(), QRect(0, 215, 320, 35));
    EXPECT_EQ(third->geometry(), QRect(0, 255, 320, 170));
    // 210 + 5 + 35 + 5 + 170 = 425. The document is not stretched to the visible 480.
    EXPECT_EQ(page.scroll.widget()->size(), QSize(320, 425));
    EXPECT_EQ(third->parentWidget(), page.scroll.widget());
}

TEST(PageStack, TheHistoryGraphFillsTheVisibleHeight) {
    Page single;
    QWidget* graph = sectionOfHeight(500);
    single.scroll.setSections({graph}, true);
    // The section's own 500 gives way to the visible height.
    EXPECT_EQ(graph->geometry(), QRect(0, 0, 320, 480));

    Page page;
    QWidget* history = sectionOfHeight(500);
    page.scroll.setSections({sectionOfHeight(210), history}, true);
    EXPECT_EQ(history->geometry(), QRect(0, 215, 320, 480));
    page.scroll.show();
    page.scroll.resize(320, 300);
    // The view is shown before the resize so that the event arrives at once. The graph follows the
    // new height, and the document becomes 210 + 5 + 300 = 515.
    EXPECT_EQ(history->height(), 300);
    EXPECT_EQ(page.scroll.widget()->height(), 515);
}

} // namespace
