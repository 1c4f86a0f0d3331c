/*
 * Each function builds its QUrl afresh from a fixed literal, so no state is shared between calls.
 */
#include "shell/ProjectPages.h"

namespace ProjectPages {

QUrl home() {
    return QUrl(QStringLiteral("https://orvix-view.org/"));
}

QUrl social() {
    return QUrl(QStringLiteral("https://orvix-view.org/social"));
}

QUrl help() {
    return QUrl(QStringLiteral("https://orvix-view.org/help/getting-started"));
}

} // namespace ProjectPages
