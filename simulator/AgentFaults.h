#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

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
    bool nestedHeaders = false;      // the body holds headers of every type, a "101" that asks for a
                                     // passcode among them, at depths 2 and 3
    bool manyHellos = false;         // the body holds 10,000 hellos
    bool deepNesting = false;        // the body holds elements nested 100,000 deep
    bool damagedFirstBody = false;   // the first fetch of each connection gets a body that does not
                                     // inflate (protocol 2 and up)
    bool itemFlood = false;          // a live network element of 12,000 interfaces with a sample each
    bool bareItemFlood = false;      // the same interfaces without samples
    bool keyChurn = false;           // a live network element of 4,000 interfaces, new keys each reply
    bool churnAll = false;           // every statistic of items lists 10,000 in its live scale: its own and
                                     // copies of them under keys new with each reply
    bool churnValues = false;        // the same copies under keys that stay, their names and samples new
                                     // with each reply
    bool historyFlood = false;       // every reply brings 10,000 items of a statistic 600 samples each in a
                                     // history scale not flooded before (see ReplyFraming::withHistoryFlood)
    bool fullReply = false;          // the body is 64 MiB long, the statistics padded with interfaces of a
                                     // sample each; compressed, it is 64 MiB of stored blocks
    bool hugeAttribute = false;      // the body is 64 MiB long, nearly all of it one attribute's value
    bool hugeComment = false;        // the body is 64 MiB long, nearly all of it one comment
    bool distinctElements = false;   // the body is 64 MiB long, nearly all of it elements of names all new
    bool distinctAttributes = false; // the same with elements of attributes whose names are all new

    static constexpr int kFloodItems = 12000;
    static constexpr int kChurnItems = 4000;
    static constexpr int kChurnAllItems = 10000;
    static constexpr int kHistoryFloodItems = 10000;
    static constexpr int kHistoryFloodSamples = 600;
    static constexpr qint64 kFullReplyBytes = qint64(64) << 20;
    std::chrono::milliseconds replyDelay{0}; // every reply, and the TLS handshake, waits this long
    // The hello, the client details or a fetch is answered by a bare header of this type instead (empty: a
    // header without "type"); it carries "auth", "session", "protocol" and "length" to do harm if obeyed.
    std::optional<QString> helloAnswer;
    std::optional<QString> detailsAnswer;
    std::optional<QString> fetchAnswer;

    // Switches a fault on by its command-line name (see names()); "slow=MS" sets the delay,
    // "hello-answer=TYPE", "details-answer=TYPE" and "fetch-answer=TYPE" the answers ("none" for no type).
    // False for a name it does not know.
    bool switchOn(const QString& name);
    static QStringList names();
};
