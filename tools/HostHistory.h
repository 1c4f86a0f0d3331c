#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// The hosts a tool was last run with, most recent first and each once, kept in the user defaults under the
// tool's key. The list keeps only as many hosts as the history menu shows, so it never grows without end;
// whatever else the key holds (a longer list of an older version, entries that are not host texts) is
// read leniently.
class HostHistory {
public:
    static constexpr int maximumCount = 11;

    HostHistory(UserDefaults& defaults, const QString& key);

    QString key() const { return m_key; }
    QStringList hosts() const;
    // The host moves to the front (or joins it) and the list is saved at once.
    void add(const QString& host);

private:
    UserDefaults& m_defaults;
    QString m_key;
};
