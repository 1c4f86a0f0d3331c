#include "TestUser.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Set in the environment of the child, which runs the test itself, to the pipe that it tells its outcome to.
const char* const childMark = "ORVIX_TEST_USER_CHILD";

bool isRoot() {
    return geteuid() == 0;
}

bool is(TestUser::Kind kind) {
    switch (kind) {
    case TestUser::Kind::Ordinary:
        return !isRoot();
    case TestUser::Kind::WithoutRenameFlags:
    case TestUser::Kind::WithoutUnnamedFiles:
    case TestUser::Kind::WithoutFileLocks:
        return true;
    default:
        return isRoot();
    }
}

bool alwaysInAChild(TestUser::Kind kind) {
    return kind != TestUser::Kind::Ordinary && kind != TestUser::Kind::Root;
}

#if defined(__x86_64__)
constexpr unsigned thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned thisArchitecture = AUDIT_ARCH_AARCH64;
#endif

// A system call that the child's system refuses with that error: when its argument of that number holds any
// of the flags, or whatever its arguments when no flags are given.
struct RefusedCall {
    long number;
    unsigned argument;
    unsigned flags;
    int error;
};

std::vector<RefusedCall> refusedCalls(TestUser::Kind kind) {
    // The flag of a file without a name; O_TMPFILE holds O_DIRECTORY too.
    const unsigned unnamed = O_TMPFILE & ~O_DIRECTORY;
    switch (kind) {
    case TestUser::Kind::WithoutRenameFlags:
        return {{SYS_renameat2, 4, ~0u, EINVAL}};
    case TestUser::Kind::WithoutUnnamedFiles:
        return {
#ifdef SYS_open
            {SYS_open, 1, unnamed, EOPNOTSUPP},
#endif
            {SYS_openat, 2, unnamed, EOPNOTSUPP},
            // Its flags lie behind a pointer that a filter cannot follow: refused as a system without the
            // call refuses it, which sends a caller back to openat.
            {SYS_openat2, 0, 0, ENOSYS}};
    case TestUser::Kind::WithoutFileLocks:
        return {{SYS_flock, 0, 0, ENOLCK}};
    default:
        return {};
    }
}

// The filter that refuses those calls; every other call goes through.
std::vector<sock_filter> filterRefusing(const std::vector<RefusedCall>& calls) {
    std::vector<sock_filter> filter{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, thisArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    for (const RefusedCall& call : calls) {
        const bool always = call.flags == 0;
        // Another call skips the rest of this one's check.
        const __u8 otherCall = always ? 1 : 3;
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call.number), 0, otherCall));
        if (!always) {
            // Flags are no wider than their argument's lower half.
            filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, unsigned(offsetof(seccomp_data, args) +
                                                                         call.argument * sizeof(__u64))));
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, call.flags, 0, 1));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | unsigned(call.error)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return filter;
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
                                 "refuse the system calls of its kind",
                                 "keep the pipe of its outcome",
                                 "start the test program"};

[[noreturn]] void failInChild(int report, int step) {
    const ChildFailure failure{step, errno};
    (void)!write(report, &failure, sizeof failure);
    _exit(127);
}

// In the child: tells the parent how the test went, "P" passed, "F" failed, or "S" and why it skipped.
class OutcomeReporter : public testing::EmptyTestEventListener {
public:
    explicit OutcomeReporter(int pipe) : m_pipe(pipe) {}

    void OnTestEnd(const testing::TestInfo& test) override {
        const testing::TestResult& result = *test.result();
        std::string outcome = result.Failed() ? "F" : result.Skipped() ? "S" : "P";
        for (int part = 0; result.Skipped() && part < result.total_part_count(); ++part) {
            if (result.GetTestPartResult(part).skipped())
                outcome += result.GetTestPartResult(part).message();
        }
        for (size_t done = 0; done < outcome.size();) {
            const ssize_t written = write(m_pipe, outcome.data() + done, outcome.size() - done);
            if (written <= 0 && errno != EINTR)
                break;
            done += size_t(std::max<ssize_t>(written, 0));
        }
        close(m_pipe);
    }

private:
    int m_pipe;
};

// In the parent: the child's outcome, all that it wrote until it ended.
std::string outcomeOf(int pipe) {
    std::string outcome;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe, buffer, sizeof buffer)) != 0) {
        if (got > 0)
            outcome.append(buffer, size_t(got));
        else if (errno != EINTR)
            break;
    }
    return outcome;
}

const char* describe(TestUser::Kind kind) {
    switch (kind) {
    case TestUser::Kind::Ordinary:
        return "the user nobody";
    case TestUser::Kind::WithoutRenameFlags:
        return "a process whose system refuses the flags of renameat2";
    case TestUser::Kind::WithoutUnnamedFiles:
        return "a process whose system makes no file without a name";
    case TestUser::Kind::WithoutFileLocks:
        return "a process whose system takes no file locks";
    default:
        return "root of a user namespace of its own";
    }
}

} // namespace

namespace TestUser {

Place place(Kind kind, std::string* reason) {
    if (const char* outcomePipe = std::getenv(childMark)) {
        if (!is(kind)) {
            ADD_FAILURE() << "the child process is not the user that the test needs";
            return Place::Child;
        }
        const int pipe = std::atoi(outcomePipe);
        // Not handed on to what the test starts, which could outlive it and keep the parent waiting.
        fcntl(pipe, F_SETFD, FD_CLOEXEC);
        testing::UnitTest::GetInstance()->listeners().Append(new OutcomeReporter(pipe));
        return Place::Here;
    }
    if (!alwaysInAChild(kind) && is(kind))
        return Place::Here;

    // Everything the child needs is made before the fork.
    int report[2], outcome[2];
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(outcome, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return Place::Child;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Exactly this test, whatever the parent was told to run: no sharding, no output file, no repeats.
    std::vector<std::string> arguments{
        "test", std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name(),
        "--gtest_also_run_disabled_tests"};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "GTEST_", 6) != 0)
            environment.emplace_back(*variable);
    }
    environment.push_back(std::string(childMark) + "=" + std::to_string(outcome[1]));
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
    const std::vector<RefusedCall> refused = refusedCalls(kind);
    std::vector<sock_filter> filterProgram = filterRefusing(refused);
    const sock_fprog filter{static_cast<unsigned short>(filterProgram.size()), filterProgram.data()};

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
        if (kind == Kind::Root || kind == Kind::RootOfItsOwnNamespace) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                failInChild(report[1], 3);
            if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", userMap) ||
                !writeFile("/proc/self/gid_map", groupMap))
                failInChild(report[1], 4);
        }
        if (!refused.empty() && (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                                 prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0))
            failInChild(report[1], 5);
        if (fcntl(outcome[1], F_SETFD, 0) != 0)
            failInChild(report[1], 6);
        fexecve(program, argv.data(), envp.data());
        failInChild(report[1], 7);
    }
    close(report[1]);
    close(outcome[1]);
    ChildFailure failure;
    // Ends at the exec, which closes the pipe, or with what the child could not do.
    const bool failed = child > 0 && read(report[0], &failure, sizeof failure) == sizeof failure;
    close(report[0]);
    const std::string told = child > 0 && !failed ? outcomeOf(outcome[0]) : std::string();
    close(outcome[0]);
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child < 0 || failed) {
        *reason = std::string("no child process could ") + (child < 0 ? "be made" : stepNames[failure.step]) +
                  ": " + std::strerror(child < 0 ? forkError : failure.error);
        return Place::Skipped;
    }
    if (told.empty()) {
        ADD_FAILURE() << "the child process, run as " << describe(kind) << ", ran no test";
        return Place::Child;
    }
    EXPECT_TRUE(told[0] != 'F' && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed in its child process, run as " << describe(kind);
    if (told[0] == 'S') {
        *reason =
            "skipped in its child process, run as " + std::string(describe(kind)) + ": " + told.substr(1);
        return Place::Skipped;
    }
    return Place::Child;
}

bool becomeOnThisThread(const Credentials& credentials) {
    // The system's own calls: the C library's wrappers would change every thread of the process.
    const gid_t group = credentials.group;
    return syscall(SYS_setgroups, credentials.groups.size(), credentials.groups.data()) == 0 &&
           syscall(SYS_setresgid, group, group, group) == 0 &&
           syscall(SYS_setresuid, credentials.user, credentials.user, credentials.user) == 0;
}

} // namespace TestUser
