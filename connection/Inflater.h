#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

#include <memory>

struct z_stream_s;

// Inflates zlib or gzip data (the header tells which) a step at a time, so that a large body can be
// inflated between other work. Fails when the data is damaged or cut short, or when it would inflate to
// more than the output limit. Empty data inflates to nothing. The data must outlive the inflater.
//
// The output grows in blocks, each as large as all the blocks before it: a large body never copies what it
// has inflated into a larger buffer, and the fresh memory that each step fills stays within the step.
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
    // The output once Done, its blocks in order; none is empty.
    QByteArrayList takeBlocks();
    // The same in one piece.
    QByteArray takeOutput();

private:
    Progress fail();
    // Room after the output so far, in the last block or a new one.
    void makeRoom();

    qsizetype m_limit;
    std::unique_ptr<z_stream_s> m_stream;
    QByteArrayList m_blocks;
    // The output held in the last block.
    qsizetype m_inLastBlock = 0;
    qsizetype m_produced = 0;
    Progress m_progress = Progress::More;
};
