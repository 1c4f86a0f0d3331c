#include "platform/EpollPoll.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The loop waits as the program's does.
    EpollPoll::install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
