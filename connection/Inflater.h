#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct z_stream_s;

// Inflates zlib or gzip data (the header tells which) a step at a time, so that a large body can be
// inflated between other work. Fails when the data is damaged or cut short, or when it would inflate to
// more than the output limit. Empty data inflates to nothing. The data must outlive the inflater.
class Inflater {
public:
    enum class Progress { More, Done, Failed };

    Inflater(QByteArrayView data, qsizetype outputLimit);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates at most `budget` more bytes of output.
    Progress step(qsizetype budget);
    // The bytes of output so far.
    qsizetype produced() const { return m_produced; }
    // The output once Done.
    QByteArray takeOutput();

private:
    Progress fail();

    qsizetype m_limit;
    std::unique_ptr<z_stream_s> m_stream;
    QByteArray m_output;
    qsizetype m_produced = 0;
    Progress m_progress = Progress::More;
};
