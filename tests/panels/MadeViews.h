#pragma once

#include <cstddef>
#include <vector>

// The places of a list page whose items have views, for the tests of pages that make only those near sight.
template <class HasView> std::vector<int> placesWithViews(std::size_t count, HasView hasView) {
    std::vector<int> places;
    for (std::size_t place = 0; place < count; ++place) {
        if (hasView(place))
            places.push_back(int(place));
    }
    return places;
}

// From `first` to `last`, both included.
inline std::vector<int> placesFromTo(int first, int last) {
    std::vector<int> places;
    for (int place = first; place <= last; ++place)
        places.push_back(place);
    return places;
}
