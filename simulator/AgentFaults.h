#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// Ways in which the agent misbehaves on request, for the client's reliability tests. Unless said otherwise a
// fault spoils the replies to fetches ("103"); it lasts while it is switched on.
struct AgentFaults {
    bool headerWithoutType = false;  // the reply is one "ovk" element without "type"
    bool hugeLength = false;         // the "105" header announces 2147483647 bytes
    bool negativeLength = false;     // the "105" header announces -1 bytes
    bool bodyNotInflating = false;   // the body is marked compressed but is not deflate data
    bool decompressionBomb = false;  // the body inflates to 1 GiB of zeros
    bool malformedXml = false;       // the body breaks off into bad XML halfway
    bool closeMidBody = false;       // the connection closes after half the body
    bool intervalOutOfRange = false; // extra "stat" elements of scales 8 and -1 with samples
    bool sessionChange = false;      // every reply carries a new agent session
    bool splitIntoBytes = false;     // every reply is written one byte at a time
    bool mergeWithNext = false;      // the next reply is sent at once, in the same write; the next
                                     // request then gets no reply of its own (hello and fetches only)
    bool itemFlood = false;          // a live network element of 25,000 interfaces with a sample each
    bool bareItemFlood = false;      // the same interfaces without samples
    bool keyChurn = false;           // a live network element of 4,000 interfaces, new keys each reply

    static constexpr int kFloodItems = 12000;
    static constexpr int kChurnItems = 4000;
    std::chrono::milliseconds replyDelay{0}; // every reply, and the TLS handshake, waits this long

    // Switches a fault on by its command-line name (see names()); "slow=MS" sets the delay. False for a
    // name it does not know.
    bool switchOn(const QString& name);
    static QStringList names();
};
