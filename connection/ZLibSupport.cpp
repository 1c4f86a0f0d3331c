/*
 * Inflates with one step of an Inflater and hands out the output only if that ends Done.
 */
#include "connection/ZLibSupport.h"

#include "connection/Inflater.h"

std::optional<QByteArray> ZLibSupport::inflate(QByteArrayView data, qsizetype outputLimit) {
    Inflater inflater(data, outputLimit);
    if (inflater.step(outputLimit) != Inflater::Progress::Done)
        return std::nullopt;
    return inflater.takeOutput();
}
