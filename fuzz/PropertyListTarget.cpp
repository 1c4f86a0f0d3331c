// Property lists and strings tables, as the localisation reads them.
#include "FuzzTarget.h"
#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PropertyList::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
