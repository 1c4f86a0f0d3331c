// Writes the seed corpus of every fuzz target into a folder (fuzz/corpus): for the protocol targets,
// sessions of the program's client with the simulated agent; for the others, inputs made with the program's
// own builders and resources.
#include "FileSeeds.h"
#include "FuzzEnvironment.h"
#include "PacketSeeds.h"
#include "ProtocolSeeds.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool writeSeeds(const QString& folder, const QString& target, const Seeds& seeds) {
    const QDir targetFolder(folder + "/" + target);
    if (!targetFolder.mkpath("."))
        return false;
    for (const Seed& seed : seeds) {
        QFile file(targetFolder.filePath(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
    }
    std::printf("%s: %lld seeds\n", qPrintable(target), qint64(seeds.size()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    FuzzEnvironment::ensureApplication();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const ProtocolSeeds::Corpora sessions = ProtocolSeeds::record();
    const bool written = writeSeeds(folder, "agent_stream", sessions.agentStream) &&
                         writeSeeds(folder, "reply_bodies", sessions.replyBodies) &&
                         writeSeeds(folder, "dns_reply", PacketSeeds::dnsReplies()) &&
                         writeSeeds(folder, "icmp_reply", PacketSeeds::icmpPackets()) &&
                         writeSeeds(folder, "property_list", FileSeeds::propertyLists()) &&
                         writeSeeds(folder, "cloud_record", FileSeeds::cloudRecords()) &&
                         writeSeeds(folder, "settings_file", FileSeeds::settingsFiles());
    return written ? 0 : 1;
}
