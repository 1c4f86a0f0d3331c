#pragma once

#include <QtGlobal>

// A mark in the line-number gutter: the text line it stands beside (1-based) and the number drawn for it,
// which need not be the line's own (a reply's sequence, a hop's row).
struct NoodleLineNumberMarker {
    quint64 lineNumber = 0;
    qint64 realLine = 0;
};
