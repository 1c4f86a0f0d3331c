// `cmake --install` of this build tree into a temporary prefix puts the program where the desktop launches it
// from: the program in bin/, and in share/ a desktop entry that validates and names the program and the
// icon, and the icon in the hicolor theme.
#include "QtPrinting.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Finished {
    int exitCode = -1;
    QString output;
};

// Runs the program to its end: its exit code (-1 when it crashed or never ended) and all it wrote.
Finished run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Finished finished;
    if (process.waitForFinished(TestSupport::patienceMs) && process.exitStatus() == QProcess::NormalExit)
        finished.exitCode = process.exitCode();
    else
        finished.output = process.errorString() + u'\n';
    finished.output += QString::fromLocal8Bit(process.readAll());
    return finished;
}

// The keys of the entry's "Desktop Entry" group.
QHash<QString, QString> desktopEntry(const QString& path) {
    QFile file(path);
    QHash<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line.trimmed() == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(u'='))
            keys.insert(line.section(u'=', 0, 0).trimmed(), line.section(u'=', 1).trimmed());
    }
    return keys;
}

TEST(Install, PutsTheProgramItsDesktopEntryAndItsIconUnderThePrefix) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const Finished install = run(ORVIX_CMAKE, {"--install", ORVIX_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    const QDir root(prefix.path());

    EXPECT_TRUE(QFileInfo(root.filePath("bin/orvix-view")).isExecutable());

    // The entry is named as the program names itself to the desktop, and passes the desktop's own check.
    const QString entryPath = root.filePath("share/applications/orvix-view.desktop");
    ASSERT_TRUE(QFileInfo::exists(entryPath));
    const Finished validation = run("desktop-file-validate", {entryPath});
    EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();
    EXPECT_EQ(validation.output.trimmed(), QString()) << "the check's remarks";

    // It launches the installed program and shows the installed icon.
    const QHash<QString, QString> entry = desktopEntry(entryPath);
    EXPECT_EQ(entry.value("Type"), "Application");
    EXPECT_EQ(entry.value("Name"), "Orvix View");
    const QString program = entry.value("Exec").section(u' ', 0, 0);
    EXPECT_TRUE(QFileInfo(root.filePath("bin/" + program)).isExecutable()) << program.toStdString();
    const QString iconPath =
        root.filePath("share/icons/hicolor/scalable/apps/" + entry.value("Icon") + ".svg");
    ASSERT_TRUE(QFileInfo::exists(iconPath)) << iconPath.toStdString();

    // The icon draws: the mark's blue ring on its plate, the corners outside the plate left clear.
    QSvgRenderer renderer(iconPath);
    ASSERT_TRUE(renderer.isValid());
    QImage icon(128, 128, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    renderer.render(&painter);
    painter.end();
    icon.save(TestSupport::picturePath("install/orvix-view.png"));
    EXPECT_EQ(icon.pixelColor(2, 2).alpha(), 0);
    const QColor ring = icon.pixelColor(64, 30);
    EXPECT_GT(ring.blue(), 200);
    EXPECT_LT(ring.red(), 100);
}

} // namespace
