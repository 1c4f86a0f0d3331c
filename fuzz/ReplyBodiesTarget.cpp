// Statistics replies through the program's protocol client into its collectors. The input holds reply
// bodies separated by lines "@@"; each is announced by a "105" header and arrives as an agent sends it.
// The first is the connection's first data set; after each, the collectors fall due and a fetch is built
// from what they hold. A session that is no longer connected asks for nothing more, and the rest of the
// input goes unread.
#include "FakeNetworkClient.h"
#include "FuzzEnvironment.h"
#include "FuzzTarget.h"

namespace {

QList<QByteArray> bodies(QByteArrayView input) {
    constexpr QByteArrayView separator("\n@@\n");
    QList<QByteArray> found;
    qsizetype start = 0;
    for (qsizetype next; (next = input.indexOf(separator, start)) >= 0; start = next + separator.size())
        found.append(input.sliced(start, next - start).toByteArray());
    found.append(input.sliced(start).toByteArray());
    return found;
}

QByteArray announcement(qsizetype length) {
    return "<ovk type=\"105\" length=\"" + QByteArray::number(length) + "\"></ovk>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::ensureApplication();
    FakeNetworkClient client;
    client.open();
    client.arrive("<ovk type=\"100\" protocol=\"3\"></ovk>");
    client.arrive(
        "<ovk type=\"101\" protocol=\"3\" uuid=\"5E1F0C2A-0000-4000-8000-0000000A6E17\" version=\"3.2\" "
        "build=\"320\" model=\"Macmini9,1\" os=\"14.1\" platform=\"7\" history=\"1\" session=\"1\" "
        "auth=\"0\"></ovk>");
    for (const QByteArray& body :
         bodies(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)))) {
        client.arrive(announcement(body.size()) + body);
        if (!client.isConnected())
            break;
        client.fetchDueCollectors();
    }
    return 0;
}
