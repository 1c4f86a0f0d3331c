// Replies of a name server, as the reverse lookup of the network tools reads them.
#include "FuzzTarget.h"
#include "nettools/DnsReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DnsReply::firstPointerName(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
