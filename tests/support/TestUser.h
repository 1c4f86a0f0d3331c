#pragma once

#include <gtest/gtest.h>
#include <string>

// Some faults show only to an ordinary user (a file that its mode forbids), others only to root (a file
// system of the test's own, a limit of the system lowered). Wherever the suite runs, as root on CI or as
// anyone else, such a test runs as the user it needs: in this process when it is that user, otherwise alone
// in a child process that is: as root, one that dropped to the user "nobody"; as anyone, one that is root of
// a user namespace of its own.
namespace TestUser {

enum class Kind {
    Ordinary,
    Root,
    // Root of a user namespace made for the test, even when this process is root: what it changes (the
    // limits of /proc/sys/user) holds for that namespace alone.
    RootOfItsOwnNamespace,
};

enum class Place {
    // This process is that user: the test goes on here.
    Here,
    // The child ran the test; its failure, if any, was added to this one.
    Child,
    // No child could become that user; the reason says why.
    Nowhere,
};

Place place(Kind kind, std::string* reason);

} // namespace TestUser

// Goes on with the calling test where it runs as that user; otherwise ends it, run in a child or skipped.
#define RUN_AS_TEST_USER(kind)                                                                               \
    do {                                                                                                     \
        std::string whyNowhere;                                                                              \
        switch (TestUser::place(kind, &whyNowhere)) {                                                        \
        case TestUser::Place::Here:                                                                          \
            break;                                                                                           \
        case TestUser::Place::Child:                                                                         \
            return;                                                                                          \
        case TestUser::Place::Nowhere:                                                                       \
            GTEST_SKIP() << whyNowhere;                                                                      \
        }                                                                                                    \
    } while (false)
