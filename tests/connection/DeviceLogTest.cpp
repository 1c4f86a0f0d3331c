// The connection log window and the log functions.
#include "connection/DeviceLog.h"

#include "TestSupport.h"
#include "connection/VNKDeviceLogger.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// What the work wrote to standard output.
QByteArray standardOutputOf(const std::function<void()>& work) {
    // Text still buffered from before must reach the real output first, or it would be counted as
    // output of the work.
    std::fflush(stdout);
    FILE* capture = std::tmpfile();
    // The duplicate keeps the real output reachable while descriptor 1 points at the temporary
    // file; dup2 puts it back afterwards.
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);
    work();
    // This second flush has to come before the descriptor is restored. Otherwise buffered text
    // would land in the real output and the capture would look empty.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The duplicated descriptor shares its file offset with the capture stream, so after the
    // writes the position is at the end and reading must start over.
    std::rewind(capture);
    QByteArray output;
    char buffer[4096];
    while (const size_t count = std::fread(buffer, 1, sizeof buffer, capture))
        output.append(buffer, qsizetype(count));
    std::fclose(capture);
    return output;
}

QStringList linesOf(const VNKDeviceLogger& logger) {
    // Splitting an empty text gives one empty string, so last() is valid even for an empty window,
    // which then yields an empty list.
    QStringList lines = logger.textView()->toPlainText().split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The colour of each fragment of a line: the time stamp, then the rest.
QList<QTextCharFormat> formatsOfLine(const VNKDeviceLogger& logger, int line) {
    // Qt merges neighbouring characters of equal format into one fragment, so two entries mean
    // that the line really has two styles.
    QList<QTextCharFormat> formats;
    const QTextBlock block = logger.textView()->document()->findBlockByNumber(line);
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
        formats.append(fragment.fragment().charFormat());
    return formats;
}

// The dot does not match a line break, so this accepts exactly one line with its closing newline
// and captures the text after the stamp.
const QRegularExpression consoleLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}: (.*)\n$)");
const QRegularExpression windowLine(R"(^\d\d:\d\d:\d\d\.\d{3} - (.*)$)");

// Runs first: no log window has been made in this process yet.
TEST(DeviceLog, WithoutALogWindowLinesGoToStandardOutputAsText) {
    if (VNKDeviceLogger::existingSharedLogger())
        GTEST_SKIP() << "a log window exists already in this process";
    for (const auto& log : {VNKDeviceLog, VNKDeviceLogImportant, VNKConsoleLog}) {
        // The percent sequences must come out unchanged, which shows that the message is not used
        // as a format string.
        const QByteArray output = standardOutputOf([&] { log("Server 'a%d' at 100% %s %@"); });
        const QRegularExpressionMatch match = consoleLine.match(QString::fromUtf8(output));
        ASSERT_TRUE(match.hasMatch()) << output.toStdString();
        EXPECT_EQ(match.captured(1), "Server 'a%d' at 100% %s %@");
    }
}

TEST(DeviceLog, ConsoleTimeStampUsesTheCalendarYear) {
    // 30 December 2024 lies in the first week of 2025.
    const QDateTime newYearsWeek(QDate(2024, 12, 30), QTime(23, 59, 58, 7));
    EXPECT_EQ(consoleTimeStamp(newYearsWeek), "2024-12-30 23:59:58.007");
}

TEST(DeviceLog, LinesAreAppendedLaterInTheirKindsStyle) {
    VNKDeviceLogger logger;
    EXPECT_EQ(logger.window()->windowTitle(), "Log");
    logger.log("Server 'alpha' Connecting", VNKDeviceLogger::Normal);
    logger.log("50% of %@ %s", VNKDeviceLogger::Important);
    // Directly after the calls the view is still empty, so the lines can be read only after the
    // wait below.
    EXPECT_TRUE(logger.textView()->toPlainText().isEmpty());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return linesOf(logger).size() == 2; }));

    const QStringList lines = linesOf(logger);
    EXPECT_EQ(windowLine.match(lines[0]).captured(1), "Server 'alpha' Connecting");
    EXPECT_EQ(windowLine.match(lines[1]).captured(1), "50% of %@ %s");
    for (int line : {0, 1}) {
        const QList<QTextCharFormat> formats = formatsOfLine(logger, line);
        // An assertion that stops the test, because both entries are indexed below.
        ASSERT_EQ(formats.size(), 2);
        EXPECT_EQ(formats[0].foreground(), logger.dateAttributes().foreground());
        EXPECT_TRUE(formats[0].font().bold());
        const QTextCharFormat& style = line == 0 ? logger.normalAttributes() : logger.importantAttributes();
        EXPECT_EQ(formats[1].foreground(), style.foreground());
        // QFontInfo describes the font actually found on the system, not merely the one requested.
        EXPECT_TRUE(QFontInfo(formats[1].font()).fixedPitch());
    }
}

TEST(DeviceLog, LinesFromAnyThreadAreAllKeptInCallOrder) {
    VNKDeviceLogger logger;
    const int perThread = 2000;
    auto logNumbered = [&](const QString& name) {
        for (int i = 0; i < perThread; ++i)
            logger.log(QString("%1 %2").arg(name).arg(i), VNKDeviceLogger::Normal);
    };
    std::unique_ptr<QThread> worker(QThread::create(logNumbered, "worker"));
    worker->start();
    logNumbered("main");
    // The worker uses the logger and the lambda by reference, and a QThread must not be destroyed
    // while running, so it has to finish before the test goes on.
    worker->wait();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return linesOf(logger).size() == 2 * perThread; }));

    // Maps each thread's name to the number expected next; a missing name starts at 0.
    QHash<QString, int> next;
    for (const QString& line : linesOf(logger)) {
        const QStringList words = windowLine.match(line).captured(1).split(' ');
        ASSERT_EQ(words.size(), 2);
        // The two threads may interleave freely, but each one's numbers must rise without gaps.
        // "main 0" is compared with 0 and raises the entry to 1, so the next "main" line must
        // carry 1.
        EXPECT_EQ(words[1].toInt(), next[words[0]]++);
    }
    EXPECT_EQ(next.value("main"), perThread);
    EXPECT_EQ(next.value("worker"), perThread);
}

// The window keeps the newest lines, so that a long day of logging costs neither memory nor time.
TEST(DeviceLog, TheWindowKeepsTheNewestLinesOnly) {
    VNKDeviceLogger logger;
    const int total = VNKDeviceLogger::maximumLines + 25;
    for (int i = 0; i < total; ++i)
        logger.log(QString("line %1").arg(i), VNKDeviceLogger::Normal);
    const QString last = QString("line %1").arg(total - 1);
    // Waits for the last text and not for a line count, since the count stays at the maximum while
    // later lines are still arriving.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QStringList lines = linesOf(logger);
            return !lines.isEmpty() && windowLine.match(lines.last()).captured(1) == last;
        },
        60000));
    const QStringList lines = linesOf(logger);
    EXPECT_EQ(lines.size(), VNKDeviceLogger::maximumLines);
    EXPECT_EQ(windowLine.match(lines.first()).captured(1), "line 25");
    EXPECT_FALSE(logger.textView()->document()->isUndoAvailable()) << "no history of the appends is kept";
}

TEST(DeviceLog, AgentTextIsCutToAFewHundredCharacters) {
    // One character outside the basic plane, which a QString stores as two units.
    const QString smile = QString::fromUtf8("\xF0\x9F\x99\x82");
    struct Case {
        const char* name;
        QString text;
        QString excerpt;
    };
    // In the last case the text has 199 + 2 + 1 = 202 units, and a cut after 200 would split the
    // pair. The first half is dropped too, leaving 199 letters and the ellipsis.
    const Case cases[] = {
        {"short", "2147483647", "2147483647"},
        {"exactly the limit", QString(200, 'x'), QString(200, 'x')},
        {"long", QString(64 << 10, '9'), QString(200, '9') + QChar(0x2026)},
        {"a pair of surrogates at the cut", QString(199, 'a') + smile + "b",
         QString(199, 'a') + QChar(0x2026)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(logExcerpt(test.text), test.excerpt);
    }

    // Whatever a line quotes, it stays short.
    VNKDeviceLogger& shared = VNKDeviceLogger::sharedLogger();
    // The shared logger was fetched above, so the line goes to its window and not to standard
    // output.
    VNKDeviceLog("reason '" + QString(1 << 20, 'x') + "'");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shared.textView()->toPlainText().contains("reason"); }));
    const QString line = windowLine.match(linesOf(shared).last()).captured(1);
    // The one extra character is the ellipsis.
    EXPECT_EQ(line.size(), maximumLogLineLength + 1);
    EXPECT_TRUE(line.endsWith(QChar(0x2026)));
}

TEST(DeviceLog, ConsoleEchoOnlyWhenAskedFor) {
    // Static, because a lambda turned into a plain function pointer cannot capture. It is cleared
    // since it outlives a single run of the test.
    static QStringList echoed;
    echoed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { echoed.append(message); });
    VNKDeviceLogger logger;
    logger.log("quiet", VNKDeviceLogger::Normal);
    logger.setLogToConsole(true);
    logger.log("echoed 100%", VNKDeviceLogger::Normal);
    // The handler applies to the whole process, so it is restored before the check. Nothing is
    // waited for: the echo must happen within log() itself.
    qInstallMessageHandler(previous);
    EXPECT_EQ(echoed, (QStringList{"echoed 100%"}));
}

TEST(DeviceLog, WithTheSharedLoggerLinesGoToItsWindow) {
    VNKDeviceLogger& shared = VNKDeviceLogger::sharedLogger();
    EXPECT_EQ(VNKDeviceLogger::existingSharedLogger(), &shared);
    const QByteArray output = standardOutputOf([] { VNKDeviceLog("Bonjour service found"); });
    EXPECT_TRUE(output.isEmpty());
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return shared.textView()->toPlainText().contains("Bonjour service found"); }));
}

TEST(DeviceLog, WindowRendersLightTextOnDarkGround) {
    VNKDeviceLogger logger;
    const QStringList sample = {
        "Server 'Studio Mac' Connecting to address: 192.168.1.20, port: 5109",
        "Server 'Studio Mac' Connected",
        "Server 'Studio Mac' starting tls",
        "Server 'Studio Mac' secured",
        "Bonjour service 'Rack 3' appeared",
        "Server 'Backup NAS' disconnected with error",
        "Server 'Backup NAS' will try to reconnect",
        "Reconnecting to 'Backup NAS'",
    };
    for (const QString& line : sample)
        logger.log(line, line.contains("error") ? VNKDeviceLogger::Important : VNKDeviceLogger::Normal);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return linesOf(logger).size() == sample.size(); }));
    logger.window()->show();
    TestSupport::spin(50);
    const QImage image = logger.window()->grab().toImage();
    image.save(TestSupport::picturePath("connection/log-window.png"));

    // The grabbed image is measured in device pixels, so this size holds for a device pixel ratio
    // of 1.
    EXPECT_EQ(image.size(), QSize(760, 460));
    // A point near the lower right corner, away from the few lines of text at the top.
    const QColor ground = image.pixelColor(image.width() - 40, image.height() - 40);
    EXPECT_LT(ground.lightness(), 30);
    int stampPixels = 0;
    int textPixels = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 400; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. Red 100 with blue 160 counts as stamp, red 200 with
            // blue 195 as text; no pixel can count as both, since one needs blue over 40 above red
            // and the other a difference below 20.
            stampPixels += pixel.blue() > 120 && pixel.blue() > pixel.red() + 40;
            textPixels += pixel.red() > 150 && std::abs(pixel.red() - pixel.blue()) < 20;
        }
    }
    EXPECT_GT(stampPixels, 50);
    EXPECT_GT(textPixels, 50);
}

} // namespace
