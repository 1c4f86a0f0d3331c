#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <vector>

// Some faults show only to an ordinary user (a file that its mode forbids), others only to root (a file
// system of the test's own, a limit of the system lowered), others only on a system that refuses a call.
// Wherever the suite runs, as root on CI or as anyone else, such a test runs as the user it needs: in this
// process when it is that user, otherwise alone in a child process that is: as root, one that dropped to the
// user "nobody"; as anyone, one that is root of a user namespace of its own. The child runs exactly that
// test, and tells how it went: a child that skipped makes the test skip, one that ran nothing fails it.
namespace TestUser {

enum class Kind {
    Ordinary,
    Root,
    // Root of a user namespace made for the test, even when this process is root: what it changes (the
    // limits of /proc/sys/user) holds for that namespace alone.
    RootOfItsOwnNamespace,
    // Whoever runs the suite, on a system that refuses every flag of renameat2 as NFS and many FUSE file
    // systems do: always a child.
    WithoutRenameFlags,
    // Whoever runs the suite, on a system that makes no file without a name (O_TMPFILE) as NFS, many FUSE
    // file systems and CIFS do: always a child.
    WithoutUnnamedFiles,
    // Whoever runs the suite, on a system that takes no file locks (flock), as some FUSE and CIFS mounts do:
    // always a child.
    WithoutFileLocks,
};

enum class Place {
    // This process is that user: the test goes on here.
    Here,
    // The child ran the test; its failure, if any, was added to this one.
    Child,
    // The child skipped the test, or no child could become that user; the reason says why.
    Skipped,
};

Place place(Kind kind, std::string* reason);

// A user by its numbers, which the system need not know: a test makes up as many as it needs.
struct Credentials {
    uid_t user;
    gid_t group;
    // Its other groups.
    std::vector<gid_t> groups;
};

// Makes the calling thread alone that user: what it opens, makes and changes from now on, it does as that
// user, while the rest of the process stays as it was. The thread ends as that user. Only root may; false
// with errno.
bool becomeOnThisThread(const Credentials& credentials);

} // namespace TestUser

// Goes on with the calling test where it runs as that user; otherwise ends it, run in a child or skipped.
#define RUN_AS_TEST_USER(kind)                                                                               \
    do {                                                                                                     \
        std::string whySkipped;                                                                              \
        switch (TestUser::place(kind, &whySkipped)) {                                                        \
        case TestUser::Place::Here:                                                                          \
            break;                                                                                           \
        case TestUser::Place::Child:                                                                         \
            return;                                                                                          \
        case TestUser::Place::Skipped:                                                                       \
            GTEST_SKIP() << whySkipped;                                                                      \
        }                                                                                                    \
    } while (false)
