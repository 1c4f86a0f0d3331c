#include "TestUser.h"

#include "QtPrinting.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The two below run only in a test program that the test after them starts: the second is the second
// test of its run, so that a shard of two runs it apart from the first, as a sharded suite would.
TEST(TestUserChild, DISABLED_First) {}

TEST(TestUserChild, DISABLED_Second) {
    RUN_AS_TEST_USER(TestUser::Kind::WithoutRenameFlags);
    const QByteArray outcome = qgetenv("ORVIX_CHILD_OUTCOME");
    if (outcome == "skip")
        GTEST_SKIP() << "the child's own reason";
    if (outcome == "fail")
        FAIL() << "the child's own failure";
    QFile mark(qEnvironmentVariable("ORVIX_CHILD_MARK"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
}

struct ChildOutcomeCase {
    const char* outcome;
    bool passes;
    // What the test program says of the test.
    const char* said;
};

TEST(TestUser, TheChildRunsExactlyItsTestAndItsOutcomeIsTheTests) {
    const std::vector<ChildOutcomeCase> cases{
        {"pass", true, "[       OK ] TestUserChild.DISABLED_Second"},
        {"skip", true, "[  SKIPPED ] TestUserChild.DISABLED_Second"},
        {"fail", false, "[  FAILED  ] TestUserChild.DISABLED_Second"},
    };
    for (const ChildOutcomeCase& c : cases) {
        SCOPED_TRACE(c.outcome);
        const QString mark = TestSupport::freshFolder(QStringLiteral("test-user-%1").arg(c.outcome)) + "/ran";
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVIX_CHILD_OUTCOME", c.outcome);
        environment.insert("ORVIX_CHILD_MARK", mark);
        environment.insert("GTEST_TOTAL_SHARDS", "2");
        environment.insert("GTEST_SHARD_INDEX", "1");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_filter=TestUserChild.*", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(program.waitForFinished(TestSupport::patienceMs));
        const std::string output = program.readAll().toStdString();
        EXPECT_EQ(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, c.passes)
            << output;
        EXPECT_TRUE(output.find(c.said) != std::string::npos) << output;
        if (c.outcome == QStringLiteral("pass")) {
            EXPECT_TRUE(QFile::exists(mark)) << "the child ran the test: " << output;
        }
        if (c.outcome == QStringLiteral("skip")) {
            EXPECT_TRUE(output.find("the child's own reason") != std::string::npos) << output;
        }
    }
}

} // namespace
