#pragma once

#include <QSet>
#include <QString>

#include <gtest/gtest.h>
#include <utility>

// Every text the program looks up while a test program runs must have its German entry, in the default
// table or the menu table: the test that showed a text without one fails when the program ends. Programs
// built without the strings tables check nothing.
class GermanEntriesCheck : public testing::Environment {
public:
    // While one lives, lookups go unchecked: for tests that make a key up to see what a missing one does.
    class MadeUpKeys {
    public:
        MadeUpKeys() { ++m_madeUp; }
        ~MadeUpKeys() { --m_madeUp; }
        MadeUpKeys(const MadeUpKeys&) = delete;
        MadeUpKeys& operator=(const MadeUpKeys&) = delete;
    };

    void SetUp() override;
    void TearDown() override;

private:
    static inline int m_madeUp = 0;
    QSet<std::pair<QString, QString>> m_lookedUp;
};
