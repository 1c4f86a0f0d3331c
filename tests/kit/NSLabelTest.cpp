// The label: its measurements, the largest size it keeps, and its defaults.
#include "kit/NSLabel.h"

#include "KitTestSupport.h"
#include "kit/InterfaceFonts.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Installed as an event filter, it sees the label's events before the label does. It returns false
// so that each paint still goes on to the label and the picture is really drawn.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Parent that is both a widget and a layout receiver, so the label can report to it; it counts the
// calls to layoutView.
class Row : public QWidget, public LabelLayoutReceiver {
public:
    void layoutView() override { ++layouts; }
    int layouts = 0;
};

// The first text grows the kept size from nothing, which is one layout; the shorter text leaves it
// alone, and the longer one grows it again, which is the second. With notifying switched off, a
// still longer text leaves the count at 2.
TEST(NSLabel, LargestSizeGrowsOnlyAndTellsTheRowWhenItDoes) {
    Row row;
    auto* label = new NSLabel(&row);
    label->setUseLargestSize(true);
    label->setNotifySuperview(true);
    label->setText("12.5 MB/s");
    const QSizeF wide = label->intrinsicContentSize();
    EXPECT_GT(wide.width(), 0);
    EXPECT_EQ(row.layouts, 1);

    label->setText("1 KB/s");
    EXPECT_EQ(label->intrinsicContentSize(), wide);
    // The drawing rectangle follows the current text even while the intrinsic size stays at the
    // largest one seen.
    EXPECT_LT(label->drawingRect().width(), wide.width());
    EXPECT_EQ(row.layouts, 1);

    label->setText("125.5 MB/s");
    EXPECT_GT(label->intrinsicContentSize().width(), wide.width());
    EXPECT_EQ(row.layouts, 2);

    label->setNotifySuperview(false);
    label->setText("1250.5 MB/s");
    EXPECT_EQ(row.layouts, 2);
}

// A label without the largest-size option measures once and keeps the result. A new text alone
// does not drop it, so the rectangle of "short" is still returned for the longer text.
TEST(NSLabel, KeepsItsMeasurementUntilTheFontChanges) {
    NSLabel label;
    label.setText("short");
    const QRectF measured = label.drawingRect();
    label.setText("a much longer text");
    EXPECT_EQ(label.drawingRect(), measured);
    // Setting a font drops the kept measurement even when it equals the current one, so the next
    // call measures the longer text.
    label.setFont(label.font());
    EXPECT_GT(label.drawingRect().width(), measured.width());
    // One line stands on its baseline: the measured origin is the room below it.
    EXPECT_EQ(label.baselineOffsetFromBottom(), label.drawingRect().y());
    EXPECT_GT(label.drawingRect().y(), 0);
}

// Panels set every value after every reply; only a change may cost a repaint.
TEST(NSLabel, RepaintsOnlyWhatChanged) {
    NSLabel label;
    label.resize(60, 15);
    label.setText("42%");
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    PaintCounter counter;
    label.installEventFilter(&counter);
    // Events are processed once before the count is reset, so that repaints left over from showing
    // the label or from the case before are not charged to this change. The second round delivers
    // the paint that the change itself has asked for.
    const auto paintsAfter = [&](const std::function<void()>& change) {
        QCoreApplication::processEvents();
        counter.paints = 0;
        change();
        QCoreApplication::processEvents();
        return counter.paints;
    };
    // The cases share one label and depend on their order: the third leaves "43%" and the fourth
    // leaves white, which the last one then builds on.
    const struct {
        const char* name;
        std::function<void()> change;
        bool repaints;
    } cases[] = {
        {"the same text", [&] { label.setText("42%"); }, false},
        {"the same colour", [&] { label.setTextColor(label.textColor()); }, false},
        {"a new text", [&] { label.setText("43%"); }, true},
        {"a new colour", [&] { label.setTextColor(Qt::white); }, true},
        {"the same text after a rich one",
         [&] {
             // The rich text clears the plain one, so setting "43%" again is a change although the
             // same characters were shown before.
             label.setAttributedText(AttributedString("43%", NSLabel::defaultFont(), Qt::white));
             label.setText("43%");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only whether a paint came matters, as Qt may merge several update requests into one
        // paint event.
        EXPECT_EQ(paintsAfter(c.change) > 0, c.repaints);
    }
    EXPECT_EQ(label.text(), "43%");
    EXPECT_TRUE(label.attributedText().isEmpty());
}

// An unset font, text colour or background falls back to a default. The background has two
// different ones: a new label is transparent, while an invalid colour gives
// defaultBackgroundColor, which is opaque.
TEST(NSLabel, MissingValuesGiveTheDefaults) {
    NSLabel label;
    EXPECT_EQ(label.backgroundColor(), QColor(Qt::transparent));
    EXPECT_FALSE(label.isOpaque());
    label.setFont(std::nullopt);
    EXPECT_EQ(label.font(), NSLabel::defaultFont());
    EXPECT_EQ(label.font().pixelSize(), 12);
    label.setTextColor(QColor());
    EXPECT_EQ(label.textColor(), QColor(Qt::black));
    label.setBackgroundColor(QColor());
    EXPECT_EQ(label.backgroundColor(), NSLabel::defaultBackgroundColor());
    EXPECT_TRUE(label.isOpaque());
    // One step below full alpha is enough to lose opacity: 255 counts as opaque, 254 does not.
    label.setBackgroundColor(QColor(0, 0, 0, 254));
    EXPECT_FALSE(label.isOpaque());
}

TEST(NSLabel, EachTextClearsTheOther) {
    NSLabel label;
    label.setText("plain");
    label.setAttributedText(AttributedString("rich", NSLabel::defaultFont(), Qt::white));
    // The plain text becomes a null string, which is stricter than an empty one.
    EXPECT_TRUE(label.text().isNull());
    EXPECT_EQ(label.attributedText().string(), "rich");
    label.setText("plain");
    EXPECT_TRUE(label.attributedText().isEmpty());
}

TEST(NSLabel, WrapsOnlyWithNoLineLimit) {
    NSLabel label;
    label.setTextColor(Qt::white);
    label.setPreferredMaxLayoutWidth(80);
    label.setText("Connecting to the agent on the server");
    const qreal oneLine = label.drawingRect().height();
    label.setNumberOfLines(0);
    // Drops the measurement made for one line, so that the next drawingRect call wraps at the
    // preferred width of 80.
    label.invalidateIntrinsicContentSize();
    // At least two lines are needed, with one pixel allowed for rounding: a line of 15 asks for
    // more than 29.
    EXPECT_GT(label.drawingRect().height(), 2 * oneLine - 1);
    EXPECT_LE(label.drawingRect().width(), 80);

    label.resize(label.drawingRect().size().toSize());
    const QImage wrapped = KitTestSupport::render(&label);
    KitTestSupport::savePicture(wrapped, "label-wrapped");
    // Counts the pixel rows that hold any ink, each once because of the break. More such rows than
    // one line is high means that a second line was really drawn, not only measured.
    int inkRows = 0;
    for (int y = 0; y < wrapped.height(); ++y) {
        for (int x = 0; x < wrapped.width(); ++x) {
            if (wrapped.pixelColor(x, y).alpha() > 0) {
                ++inkRows;
                break;
            }
        }
    }
    EXPECT_GT(inkRows, oneLine);
}

TEST(NSLabel, DrawsOneLineOnItsBaseline) {
    InterfaceFonts::shared().registerFontFiles(InterfaceFonts::resourceFontFolder);
    NSLabel label;
    label.setTextColor(Qt::white);
    label.setFont(systemFontOfSize(12, QFont::DemiBold));
    label.setAlignment(TextAlignment::Right);
    label.setText("42%");
    label.resize(60, 15);
    const QImage image = KitTestSupport::render(&label);
    KitTestSupport::savePicture(image, "label-right");
    // Both start at the end opposite to the search, so the first inked pixel replaces them.
    int leftmostInk = image.width();
    int lowestInk = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The threshold skips the faint edges of antialiased glyphs, which could reach one
            // pixel past the real shape.
            if (image.pixelColor(x, y).alpha() > 64) {
                leftmostInk = std::min(leftmostInk, x);
                lowestInk = std::max(lowestInk, y);
            }
        }
    }
    EXPECT_GT(leftmostInk, 30); // right aligned
    // The digits stand on the baseline, so their last row lies just above it. With an offset of 3
    // in the 15 pixel label that is row 15 - 3 - 1 = 11, give or take one.
    EXPECT_NEAR(lowestInk, 15 - label.baselineOffsetFromBottom() - 1, 1);
}

} // namespace
