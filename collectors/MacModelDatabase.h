#pragma once

#include <QHash>
#include <QString>

// Which computer image stands for a hardware model identifier ("MacBookPro8,2" -> "macbookpro-unibody").
class MacModelDatabase {
public:
    static const MacModelDatabase& sharedModelDatabase();

    // The table's image for the identifier (exact, case-sensitive), else the default of its family; null
    // when neither is known.
    QString imageNameForModel(const QString& model) const;
    // The image of the identifier's family by its prefix; null when no prefix is known.
    static QString defaultIconForModel(const QString& model);

private:
    MacModelDatabase();

    QHash<QString, QString> m_imageNames;
};
