/*
 * Reads the computer's names, model, network address and packet limits from small text files below
 * a given root. The public functions try their sources in order of preference and take the first
 * that gives a usable value. They share one reader, which turns a file that cannot be opened into
 * empty text, so a missing source and a blank one both lead on to the next.
 */
#include "platform/SystemInfo.h"

#include "platform/CFormat.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace SystemInfo {
namespace {

// System files that name things are short; anything longer is not what we look for.
constexpr qint64 kMaxFileSize = 4096;

QString readSmallFile(const QString& root, const QString& path) {
    QFile file(QDir(root).filePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(kMaxFileSize);
    // Device-tree strings end with a null.
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes).trimmed();
}

// A value of an environment-style file, with its shell quoting removed.
QString unquoted(QString value) {
    value = value.trimmed();
    // The length check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        const bool doubleQuoted = value.front() == u'"';
        value = value.sliced(1, value.size() - 2);
        if (doubleQuoted) {
            QString plain;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == u'\\' && i + 1 < value.size())
                    ++i;
                plain.append(value[i]);
            }
            value = plain;
        }
    }
    return value.trimmed();
}

QString prettyHostName(const QString& root) {
    const QString machineInfo = readSmallFile(root, "etc/machine-info");
    for (const QString& line : machineInfo.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // The size of the literal counts its closing null, hence the minus one: 17 - 1 skips the
        // 16 characters up to and including the equals sign.
        if (trimmed.startsWith(u"PRETTY_HOSTNAME="))
            return unquoted(trimmed.sliced(qsizetype(sizeof("PRETTY_HOSTNAME=") - 1)));
    }
    return {};
}

QString hostName(const QString& root) {
    // The name the running kernel uses wins; the configured file is read only when that is empty,
    // and there blank lines and comments are skipped.
    const QString kernel = readSmallFile(root, "proc/sys/kernel/hostname");
    if (!kernel.isEmpty())
        return kernel;
    for (const QString& line : readSmallFile(root, "etc/hostname").split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            return trimmed;
    }
    return {};
}

// Six groups of one or two hexadecimal digits, not all zero.
QString formattedAddress(const QString& text) {
    const QStringList groups = text.split(u':');
    if (groups.size() != 6)
        return {};
    unsigned bytes[6];
    bool anySet = false;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        // A group longer than two characters leaves ok false and so rejects the whole address, as
        // does an empty group, which toUInt refuses. For example, 0:1a:2b:3c:4d:5e becomes
        // 00:1A:2B:3C:4D:5E.
        bytes[i] = groups[i].size() <= 2 ? groups[i].toUInt(&ok, 16) : 0;
        if (!ok)
            return {};
        anySet = anySet || bytes[i] != 0;
    }
    if (!anySet)
        return {};
    return cFormat("%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                   bytes[5]);
}

std::optional<int> readSmallNumber(const QString& root, const QString& path) {
    bool ok = false;
    // Empty text and a number too large for an int both fail to convert, so an unreadable file
    // gives nothing rather than 0.
    const int value = readSmallFile(root, path).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString computerName(const QString& root) {
    const QString pretty = prettyHostName(root);
    if (!pretty.isEmpty())
        return pretty;
    return hostName(root);
}

QString modelIdentifier(const QString& root) {
    const QString product = readSmallFile(root, "sys/class/dmi/id/product_name");
    if (!product.isEmpty())
        return product;
    return readSmallFile(root, "proc/device-tree/model");
}

QString hardwareAddress(const QString& root) {
    const QDir interfaces(QDir(root).filePath("sys/class/net"));
    // Sorting by name keeps the choice the same from call to call while the interfaces stay the
    // same: eth0 is tried before wlan0.
    const QStringList names = interfaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // Virtual interfaces (loopback, bridges, tunnels) have no device behind them.
        if (!QFile::exists(interfaces.filePath(name + "/device")))
            continue;
        // The interfaces' folder serves as the root here. A device without a usable six-byte
        // address yields a null string, and the search goes on to the next one.
        const QString address = formattedAddress(readSmallFile(interfaces.path(), name + "/address"));
        if (!address.isNull())
            return address;
    }
    return {};
}

std::optional<int> defaultTimeToLive(const QString& root) {
    return readSmallNumber(root, "proc/sys/net/ipv4/ip_default_ttl");
}

std::optional<int> defaultHopLimit(const QString& root) {
    return readSmallNumber(root, "proc/sys/net/ipv6/conf/default/hop_limit");
}

} // namespace SystemInfo
