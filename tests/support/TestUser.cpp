#include "TestUser.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Set in the environment of the child, which runs the test itself.
const char* const childMark = "ORVIX_TEST_USER_CHILD";

bool isRoot() {
    return geteuid() == 0;
}

bool is(TestUser::Kind kind) {
    return kind == TestUser::Kind::Ordinary ? !isRoot() : isRoot();
}

// Between the fork and the exec only the system's own calls are safe: no allocation, no lock.
bool writeFile(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ssize_t(strlen(text));
    const bool written = write(fd, text, size_t(length)) == length;
    close(fd);
    return written;
}

// What the child could not do, told to the parent before the child ends.
struct ChildFailure {
    int step = 0;
    int error = 0;
};

const char* const stepNames[] = {"",
                                 "open the test program",
                                 "drop to the user nobody",
                                 "make a user namespace",
                                 "map the user namespace",
                                 "start the test program"};

[[noreturn]] void failInChild(int report, int step) {
    const ChildFailure failure{step, errno};
    (void)!write(report, &failure, sizeof failure);
    _exit(127);
}

} // namespace

namespace TestUser {

Place place(Kind kind, std::string* reason) {
    if (std::getenv(childMark)) {
        if (is(kind))
            return Place::Here;
        ADD_FAILURE() << "the child process is not the user that the test needs";
        return Place::Child;
    }
    if (kind != Kind::RootOfItsOwnNamespace && is(kind))
        return Place::Here;

    // Everything the child needs is made before the fork.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> arguments{"test", std::string("--gtest_filter=") + test->test_suite_name() +
                                                   "." + test->name()};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    environment.push_back(std::string(childMark) + "=1");
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const passwd* nobody = getpwnam("nobody");
    const uid_t nobodyUser = nobody ? nobody->pw_uid : 65534;
    const gid_t nobodyGroup = nobody ? nobody->pw_gid : 65534;
    char userMap[64], groupMap[64];
    std::snprintf(userMap, sizeof userMap, "0 %u 1", unsigned(geteuid()));
    std::snprintf(groupMap, sizeof groupMap, "0 %u 1", unsigned(getegid()));
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return Place::Child;
    }

    // The program is opened before the child drops its rights: the folders on its path may be closed to
    // nobody (a home folder).
    const pid_t child = fork();
    const int forkError = errno;
    if (child == 0) {
        const int program = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (program < 0)
            failInChild(report[1], 1);
        if (kind == Kind::Ordinary &&
            (setgroups(0, nullptr) != 0 || setgid(nobodyGroup) != 0 || setuid(nobodyUser) != 0))
            failInChild(report[1], 2);
        if (kind != Kind::Ordinary) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                failInChild(report[1], 3);
            if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", userMap) ||
                !writeFile("/proc/self/gid_map", groupMap))
                failInChild(report[1], 4);
        }
        fexecve(program, argv.data(), envp.data());
        failInChild(report[1], 5);
    }
    close(report[1]);
    ChildFailure failure;
    // Ends at the exec, which closes the pipe, or with what the child could not do.
    const bool failed = child > 0 && read(report[0], &failure, sizeof failure) == sizeof failure;
    close(report[0]);
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child < 0 || failed) {
        *reason = std::string("no child process could ") + (child < 0 ? "be made" : stepNames[failure.step]) +
                  ": " + std::strerror(child < 0 ? forkError : failure.error);
        return Place::Nowhere;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed in its child process, run as "
        << (kind == Kind::Ordinary ? "the user nobody" : "root of a user namespace of its own");
    return Place::Child;
}

} // namespace TestUser
