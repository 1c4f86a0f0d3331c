#include "OpenedAddresses.h"

#include <QDesktopServices>

namespace {

// The web's schemes and those a hostile address might name instead.
const char* const schemes[] = {"https", "http", "file", "javascript"};

} // namespace

OpenedAddresses::OpenedAddresses() {
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

OpenedAddresses::~OpenedAddresses() {
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void OpenedAddresses::open(const QUrl& address) {
    addresses.append(address);
}
