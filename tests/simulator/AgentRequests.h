/*
 * Builds the protocol's requests as byte arrays: each is an XML declaration followed by one "ovk"
 * element whose type, from 100 to 103, tells what is asked. The stats handed to a fetch go in as
 * they are, so a caller writes well-formed, escaped XML itself.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Request documents as a client writes them.
namespace AgentRequests {

inline QByteArray declaration() {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}
inline QByteArray hello(bool compression = true) {
    return declaration() + "<ovk type=\"100\" compression=\"" + (compression ? "1" : "0") +
           "\" secure=\"1\" protocol=\"3\"/>";
}
inline QByteArray details() {
    return declaration() + "<ovk type=\"101\" uuid=\"C0FFEE00-1111-2222-3333-444455556666\" version=\"3.0\" "
                           "name=\"Zoë’s Mac\" platform=\"1\"></ovk>";
}
// The code is escaped before it becomes an attribute value; a quote in it would otherwise end the
// attribute early and break the document.
inline QByteArray passcode(const QString& code) {
    return declaration() + "<ovk type=\"102\" code=\"" + code.toHtmlEscaped().toUtf8() + "\"/>";
}
inline QByteArray fetch(const QByteArray& stats) {
    return declaration() + "<ovk type=\"103\">" + stats + "</ovk>";
}
// The first fetch: every statistic asked for from nothing.
inline QByteArray firstFetch() {
    const QStringList collectorTypes = {"cpu", "uptime", "memory", "load", "serverinfo"};
    const QStringList itemTypes = {"sensors",  "disks", "diskactivity", "network",     "smart",
                                   "diskinfo", "raid",  "softraid",     "corestorage", "processes"};
    QByteArray stats;
    for (const QString& type : collectorTypes)
        stats += "<stat samples=\"0\" type=\"" + type.toUtf8() + "\"/>";
    // Statistics of items carry the position on an "item" child. Without keys that child speaks
    // for the items that no other group names.
    for (const QString& type : itemTypes)
        stats += "<stat type=\"" + type.toUtf8() + "\"><item samples=\"0\"/></stat>";
    return fetch(stats);
}

} // namespace AgentRequests
