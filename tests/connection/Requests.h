#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// A request document as the client wrote it: the root's attributes in order and its children.
struct Request {
    QList<std::pair<QString, QString>> attributes;
    // The "type" of each child, in order.
    QStringList childTypes;
    // Each child's attributes as "name=value" joined by spaces, in order.
    QStringList children;

    QString attribute(const QString& name) const;
    QStringList attributeNames() const;
};

// Cuts what the client wrote into its request documents.
QList<Request> readRequests(const QByteArray& written);
