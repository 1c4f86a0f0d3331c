#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A parsed XML document for looking at replies in tests.
struct XmlTree {
    QString name;
    QHash<QString, QString> attributes;
    QList<XmlTree> children;

    static std::optional<XmlTree> parse(const QByteArray& document);

    QString operator[](const QString& attribute) const { return attributes.value(attribute); }
    double number(const QString& attribute) const { return attributes.value(attribute).toDouble(); }
    QList<XmlTree> childrenNamed(const QString& childName) const;
    // The "stat" children of a statistics document with that type (and scale, when given).
    QList<XmlTree> stats(const QString& type, std::optional<int> interval = std::nullopt) const;
};
