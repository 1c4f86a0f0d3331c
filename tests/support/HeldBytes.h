#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

// Bytes that are not there until they are let go (userfaultfd): whatever reads them waits meanwhile, a write
// of them into a file among others, before that file gets its first byte. Only real root may hold bytes.
class HeldBytes {
public:
    // At most a page of them.
    explicit HeldBytes(const QByteArray& content);
    // Lets them go.
    ~HeldBytes();
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    // Empty while the bytes are held; otherwise why they cannot be.
    const QString& failure() const { return m_failure; }
    // The bytes themselves, not a copy: reading them waits while they are held.
    QByteArray bytes() const;
    // Whether a reader came within the tests' patience; it waits until they are let go.
    bool waitForReader();
    void letGo();

private:
    QString m_failure;
    const QByteArray m_content;
    int m_faults = -1;
    char* m_page = nullptr;
    std::mutex m_mutex;
    bool m_letGo = false;
};
