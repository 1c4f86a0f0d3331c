#pragma once

#include "simulator/StatRequest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A request of the client, read: the root element's attributes and, for a fetch, its statistics.
class RequestDocument {
public:
    // None when the bytes are not one well-formed "ovk" document.
    static std::optional<RequestDocument> parse(const QByteArray& document);
    // Identifiers as the client writes them: numbers joined by "|", at most one per scale.
    static QList<double> identifiersFromText(const QString& text);

    QString type() const { return attribute(QStringLiteral("type")); }
    QString attribute(const QString& name) const { return m_attributes.value(name); }
    bool hasAttribute(const QString& name) const { return m_attributes.contains(name); }
    const QList<StatRequest>& stats() const { return m_stats; }
    QList<StatRequest>& stats() { return m_stats; }

private:
    QHash<QString, QString> m_attributes;
    QList<StatRequest> m_stats;
};
