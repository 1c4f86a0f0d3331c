/*
 * Tests the line number gutter of NSTextView on a real, shown widget: where lines start, how wide
 * the gutter gets, which lines are labelled, and how labels follow scrolling and insets. ShownText
 * owns the view and reads labels off a grabbed picture of the gutter, so those tests check what is
 * painted and not only what is stored. Some layout work waits for the event loop, so tests let it
 * run before they measure such results.
 */
#include "TestSupport.h"
#include "tools/NSTextView.h"
#include "tools/NoodleLineNumberView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>
#include <set>

namespace {

// A view of 300 by 200 with its gutter on. The constructor handles pending events after show(), so
// that a test starts from a view that has been laid out.
struct ShownText {
    NSTextView view;
    explicit ShownText(const QString& text) {
        view.resize(300, 200);
        view.setShowsLineNumbers(true);
        view.setPlainText(text);
        view.show();
        QApplication::processEvents();
    }
    NoodleLineNumberView& ruler() { return *view.verticalRulerView(); }

    // The 0-based lines beside which the gutter has ink: rows of the gutter that differ from its background
    // within the line's height.
    std::set<int> linesWithLabels() {
        // A fixed pixel format makes the colours comparable as plain QRgb values. The corner pixel
        // stands for the background, so no label may reach it.
        const QImage image = ruler().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = image.pixel(0, 0);
        auto inkInRow = [&](int y) {
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    return true;
            return false;
        };
        // Document heights, measured from the top of the gutter.
        const int top = view.verticalScrollBar()->value() - (view.viewport()->y() - ruler().y());
        std::set<int> lines;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            const QRectF bounds = view.document()->documentLayout()->blockBoundingRect(block);
            // Subtracting top turns a document height into a row of the gutter's picture.
            // Unscrolled, with the viewport 40 below the gutter's top, top is -40 and a line at
            // height 10 is looked for at row 50. Lines outside the picture get an empty range and
            // are never reported.
            const int from = std::max(0, int(bounds.top()) - top);
            const int to = std::min(image.height(), int(bounds.bottom()) - top);
            for (int y = from; y < to; ++y)
                if (inkInRow(y))
                    lines.insert(block.blockNumber());
        }
        return lines;
    }
};

QString linesOf(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(LineNumberView, FindsWhereEachLineStarts) {
    struct Case {
        QString text;
        QList<qsizetype> starts;
    };
    // Even an empty text has one line, and a final newline opens another: "a\nb\n" has lines at 0,
    // 2 and 4, where 4 is the end of the text.
    const QList<Case> cases{
        {QString(), {0}},
        {QStringLiteral("a"), {0}},
        {QStringLiteral("a\nb\n"), {0, 2, 4}},
        {QStringLiteral("\n"), {0, 1}},
        {QStringLiteral("abc\n\nd"), {0, 4, 5}},
    };
    for (const Case& c : cases) {
        ShownText shown(c.text);
        EXPECT_EQ(shown.ruler().lineIndices(), c.starts) << c.text.toStdString();
    }
    ShownText shown(QStringLiteral("abc\n\nd"));
    const QList<std::pair<qsizetype, qsizetype>> lineOfCharacter{{0, 0}, {3, 0}, {4, 1}, {5, 2}, {6, 2}};
    for (const auto& [index, line] : lineOfCharacter)
        EXPECT_EQ(shown.ruler().lineNumberForCharacterIndex(index), line) << index;
}

TEST(LineNumberView, GutterIsWideEnoughForTheDigitsOfTheLineCount) {
    QFont large = NoodleLineNumberView::defaultFont();
    large.setPixelSize(30);
    const QFontMetricsF metrics(large);
    // The expected width is that of two eights plus 10, rounded up to whole pixels.
    const int twoDigits = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("88")) + 10));
    // If two digits fitted into the least width of 32, the checks below could not tell 9 lines
    // from 10.
    ASSERT_GT(twoDigits, 32);
    EXPECT_EQ(NoodleLineNumberView::thicknessFor(0, large), 32);
    EXPECT_EQ(NoodleLineNumberView::thicknessFor(9, large), 32);
    EXPECT_EQ(NoodleLineNumberView::thicknessFor(10, large), twoDigits);
    EXPECT_EQ(NoodleLineNumberView::thicknessFor(99, large), twoDigits);
    EXPECT_GT(NoodleLineNumberView::thicknessFor(100, large), twoDigits);
    // In the gutter's own small font a thousand lines still fit the least width.
    EXPECT_EQ(NoodleLineNumberView::thicknessFor(999, NoodleLineNumberView::defaultFont()), 32);

    ShownText empty{QString()};
    EXPECT_EQ(empty.ruler().ruleThickness(), 32);
    EXPECT_EQ(empty.view.viewport()->x(), 32);
}

TEST(LineNumberView, WidensAfterTheEditThatNeedsIt) {
    ShownText shown(QStringLiteral("one line"));
    const int narrow = shown.ruler().ruleThickness();
    // Going from one line to 100000 takes the line count from one digit to six.
    // requiredThickness() answers for the new text at once, while ruleThickness() still gives the
    // width in use.
    shown.view.setPlainText(linesOf(100000));
    const int wide = shown.ruler().requiredThickness();
    ASSERT_GT(wide, narrow + 1);
    // Not inside the edit, but on the next pass of the event loop.
    EXPECT_EQ(shown.ruler().ruleThickness(), narrow);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return shown.ruler().ruleThickness() == wide; }));
    EXPECT_EQ(shown.view.viewport()->x(), wide);
    EXPECT_EQ(shown.ruler().width(), wide);
}

TEST(LineNumberView, NumbersOnlyTheLinesThatCarryAMarker) {
    struct Case {
        const char* name;
        QList<NoodleLineNumberMarker> markers;
        std::set<int> labelled; // 0-based lines
    };
    const QList<Case> cases{
        {"none", {}, {}},
        {"fifth line shows its real line", {{5, 3}}, {4}},
        {"first and last", {{1, 1}, {6, 2}}, {0, 5}},
        {"line zero is no line", {{0, 9}}, {}},
        {"beyond the text", {{40, 9}}, {}},
    };
    for (const Case& c : cases) {
        ShownText shown(linesOf(6));
        shown.ruler().setMarkers(c.markers);
        EXPECT_EQ(shown.linesWithLabels(), c.labelled) << c.name;
    }
}

TEST(LineNumberView, NumbersStayBesideTheirLinesBelowAnInset) {
    ShownText shown(linesOf(6));
    shown.view.setContentInsets(QMargins(0, 40, 0, 0));
    shown.view.setTextContainerInset(QSizeF(0, 5));
    QApplication::processEvents();
    // The inset moves the viewport down to 40 but leaves the gutter's top at 0, so the labels have
    // to make up for the difference to stay level with their lines.
    EXPECT_EQ(shown.ruler().geometry().top(), 0);
    EXPECT_EQ(shown.view.viewport()->y(), 40);
    shown.ruler().setMarkers({{2, 2}, {5, 5}});
    EXPECT_EQ(shown.linesWithLabels(), (std::set<int>{1, 4}));
}

TEST(LineNumberView, ALaterMarkerOfALineReplacesTheEarlierAndAnEmptySetClearsThem) {
    ShownText shown(linesOf(6));
    // Markers are kept by 0-based line, so both calls land on entry 4 and the second one's 8
    // replaces the 3.
    shown.ruler().addMarker({5, 3});
    shown.ruler().addMarker({5, 8});
    ASSERT_EQ(shown.ruler().markers().size(), 1);
    EXPECT_EQ(shown.ruler().markers().value(4).realLine, 8);
    shown.ruler().setMarkers({});
    EXPECT_TRUE(shown.ruler().markers().isEmpty());
    EXPECT_TRUE(shown.linesWithLabels().empty());
}

TEST(LineNumberView, LabelsScrollWithTheirLines) {
    ShownText shown(linesOf(200));
    shown.ruler().setMarkers({{1, 1}, {200, 200}});
    EXPECT_EQ(shown.linesWithLabels(), (std::set<int>{0}));
    shown.view.verticalScrollBar()->setValue(shown.view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(shown.linesWithLabels(), (std::set<int>{199}));
}

TEST(LineNumberView, TurningLineNumbersOnTwiceMakesOneGutterAndOffRemovesIt) {
    NSTextView view;
    view.setShowsLineNumbers(true);
    NoodleLineNumberView* first = view.verticalRulerView();
    view.setShowsLineNumbers(true);
    // The same pointer and a single child show that the second call kept the gutter instead of
    // stacking another on it.
    EXPECT_EQ(view.verticalRulerView(), first);
    EXPECT_EQ(view.findChildren<NoodleLineNumberView*>().size(), 1);
    view.setShowsLineNumbers(false);
    EXPECT_FALSE(view.showsLineNumbers());
    // Checked without turning the event loop: the gutter has to leave the view within the call,
    // and the viewport takes back its space at the left edge.
    EXPECT_TRUE(view.findChildren<NoodleLineNumberView*>().isEmpty());
    EXPECT_EQ(view.viewport()->x(), 0);
}
