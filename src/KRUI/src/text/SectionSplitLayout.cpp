#include "text/SectionSplitLayout.h"

#include <algorithm>
#include <cmath>

namespace kr::ui {

namespace {

double held(double v) {
    // A share that is not a number (a damaged setting) counts as the default.
    if (std::isnan(v))
        return SectionSplitLayout::defaultShare;
    return std::clamp(v, 0.0, 1.0);
}

double limited(double top, double room) {
    if (room < SectionSplitLayout::minimumTop + SectionSplitLayout::minimumBottom)
        return top;
    return std::min(std::max(top, SectionSplitLayout::minimumTop),
                    room - SectionSplitLayout::minimumBottom);
}

} // namespace

double SectionSplitLayout::room(double containerHeight) {
    return std::max(0.0, containerHeight - handleHeight);
}

double SectionSplitLayout::topHeight(double share, double room) {
    return limited(held(share) * room, room);
}

double SectionSplitLayout::share(double top, double room) {
    if (!(room > 0))
        return defaultShare;
    const double t = limited(held(top / room) * room, room);
    return t / room;
}

} // namespace kr::ui
