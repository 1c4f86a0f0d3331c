#pragma once

#include <QAnyStringView>

// The order of the collectors' statistic types, which also finds a type by the UTF-8 text of a reply
// without making a string of it.
struct StatTypeOrder {
    using is_transparent = void;
    bool operator()(QAnyStringView left, QAnyStringView right) const {
        return QAnyStringView::compare(left, right) < 0;
    }
};
