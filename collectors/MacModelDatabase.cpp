/*
 * Finds the image name for a hardware model in two steps: an exact lookup in a hash filled from a
 * constant table, then a scan of known prefixes, handhelds before computer families. The single
 * instance fills its hash when it is built and is only read afterwards. The prefix step needs no
 * instance and can be used alone.
 */
#include "collectors/MacModelDatabase.h"

#include <array>

namespace {

struct ModelImage {
    const char* model;
    const char* image;
};

// The length is part of the type: a row added without raising it does not compile, and a length
// larger than the rows leaves null entries that would enter the hash under an empty model.
constexpr std::array<ModelImage, 70> kModelImages{{
    {"MacBook1,1", "macbook-white"},
    {"MacBook2,1", "macbook-white"},
    {"MacBook3,1", "macbook-white"},
    {"MacBook4,1", "macbook-white"},
    {"MacBook5,1", "macbook-unibody"},
    {"MacBook6,1", "macbook-unibody"},
    {"MacBook7,1", "macbook-unibody"},
    {"MacBook5,2", "macbook-unibody-plastic"},
    {"MacBookAir1,1", "macbookair"},
    {"MacBookAir2,1", "macbookair"},
    {"MacBookAir3,1", "macbookair"},
    {"MacBookAir3,2", "macbookair"},
    {"MacBookAir4,1", "macbookair-unibody"},
    {"MacBookAir4,2", "macbookair-unibody"},
    {"MacBookAir5,1", "macbookair-unibody"},
    {"MacBookAir5,2", "macbookair-unibody"},
    {"MacBookAir6,1", "macbookair-unibody"},
    {"MacBookAir6,2", "macbookair-unibody"},
    {"MacBookPro1,1", "macbookpro"},
    {"MacBookPro1,2", "macbookpro"},
    {"MacBookPro2,1", "macbookpro"},
    {"MacBookPro2,2", "macbookpro"},
    {"MacBookPro3,1", "macbookpro"},
    {"MacBookPro4,1", "macbookpro"},
    {"MacBookPro5,1", "macbookpro-unibody"},
    {"MacBookPro5,2", "macbookpro-unibody"},
    {"MacBookPro5,3", "macbookpro-unibody"},
    {"MacBookPro5,4", "macbookpro-unibody"},
    {"MacBookPro5,5", "macbookpro-unibody"},
    {"MacBookPro6,1", "macbookpro-unibody"},
    {"MacBookPro6,2", "macbookpro-unibody"},
    {"MacBookPro7,1", "macbookpro-unibody"},
    {"MacBookPro8,1", "macbookpro-unibody"},
    {"MacBookPro8,2", "macbookpro-unibody"},
    {"MacBookPro8,3", "macbookpro-unibody"},
    {"MacBookPro9,1", "macbookpro-unibody"},
    {"MacBookPro9,2", "macbookpro-unibody"},
    {"MacBookPro10,1", "macbookpro-retina-display"},
    {"MacBookPro10,2", "macbookpro-retina-display"},
    {"Macmini1,1", "macmini"},
    {"Macmini2,1", "macmini"},
    {"Macmini3,1", "macmini"},
    {"Macmini4,1", "macmini-unibody"},
    {"Macmini5,1", "macmini-unibody-no-optical"},
    {"Macmini5,2", "macmini-unibody-no-optical"},
    {"Macmini5,3", "macmini-unibody-no-optical"},
    {"Macmini6,1", "macmini-unibody-no-optical"},
    {"Macmini6,2", "macmini-unibody-no-optical"},
    {"Macmini6,3", "macmini-unibody-no-optical"},
    {"iMac4,1", "imac-iSight"},
    {"iMac5,1", "imac-iSight"},
    {"iMac5,2", "imac-iSight"},
    {"iMac6,1", "imac-iSight"},
    {"iMac7,1", "imac-aluminum"},
    {"iMac8,1", "imac-aluminum"},
    {"iMac9,1", "imac-unibody"},
    {"iMac10,1", "imac-unibody"},
    {"iMac11,1", "imac-unibody"},
    {"iMac11,2", "imac-unibody"},
    {"iMac11,3", "imac-unibody"},
    {"iMac12,1", "imac-unibody"},
    {"iMac12,2", "imac-unibody"},
    {"iMac13,1", "imac-unibody"},
    {"iMac13,2", "imac-unibody"},
    {"MacPro1,1", "macpro"},
    {"MacPro2,1", "macpro"},
    {"MacPro3,1", "macpro"},
    {"MacPro4,1", "macpro"},
    {"MacPro5,1", "macpro"},
    {"MacPro6,1", "macpro-cylinder"},
}};

struct PrefixImage {
    const char* prefix;
    const char* image;
};

// Handheld devices, matched without regard to case.
constexpr std::array<PrefixImage, 3> kHandheldImages{{
    {"iphone", "iphone"},
    {"ipod", "ipod"},
    {"ipad", "ipad"},
}};

// Computer families of models the table does not list, matched as written.
constexpr std::array<PrefixImage, 6> kFamilyImages{{
    {"MacPro", "macpro-cylinder"},
    {"Xserve", "xserve"},
    {"MacBookPro", "macbookpro-unibody"},
    {"Macmini", "macmini-unibody-no-optical"},
    {"iMac", "imac-unibody"},
    {"MacBookAir", "macbookair-unibody"},
}};

} // namespace

// Built at the first call, once even if several threads arrive together, and kept until the
// program ends.
const MacModelDatabase& MacModelDatabase::sharedModelDatabase() {
    static const MacModelDatabase database;
    return database;
}

MacModelDatabase::MacModelDatabase() {
    m_imageNames.reserve(qsizetype(kModelImages.size()));
    // A model listed twice would take the image of its later row, as insert() replaces the value.
    for (const ModelImage& row : kModelImages)
        m_imageNames.insert(QLatin1String(row.model), QLatin1String(row.image));
}

// "MacBookPro8,2" is in the table. "MacBookPro11,1" is not and falls back to "macbookpro-unibody"
// by its prefix. "macbookpro8,2" gives null, because both the table and the family prefixes
// respect case.
QString MacModelDatabase::imageNameForModel(const QString& model) const {
    const auto found = m_imageNames.constFind(model);
    return found != m_imageNames.cend() ? *found : defaultIconForModel(model);
}

QString MacModelDatabase::defaultIconForModel(const QString& model) {
    // Case is ignored here, so "iPhone5,1" and "iphone5,1" both give "iphone".
    for (const PrefixImage& row : kHandheldImages) {
        if (model.startsWith(QLatin1String(row.prefix), Qt::CaseInsensitive))
            return QLatin1String(row.image);
    }
    // The first matching row wins. No prefix here begins another, so the order is free for now; a
    // row for plain "MacBook" would have to follow "MacBookPro" and "MacBookAir" or it would catch
    // their models. Without such a row, an unlisted "MacBook8,1" gets no image.
    for (const PrefixImage& row : kFamilyImages) {
        if (model.startsWith(QLatin1String(row.prefix)))
            return QLatin1String(row.image);
    }
    return {};
}
