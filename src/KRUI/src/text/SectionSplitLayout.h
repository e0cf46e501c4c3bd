#pragma once

#include "KRCore/Settings.h"

#include <Qt>

namespace kr::ui {

// The geometry of the transcript/briefing split: the top view's height for a
// share of the room and back. From a room of 250 points on, the top view keeps
// at least 140 points and leaves at least 110 below it.
class SectionSplitLayout {
public:
    SectionSplitLayout() = delete;

    // What both panes' stored shares read when none is stored.
    static constexpr double defaultShare = settings::liveTranscriptShare.fallback;
    static_assert(settings::libraryTranscriptShare.fallback == defaultShare);
    static constexpr double handleHeight = 16;
    static constexpr double minimumTop = 140;
    static constexpr double minimumBottom = 110;

    // The height the two views share in a container of this height.
    static double room(double containerHeight);
    static double topHeight(double share, double room);
    // The share that puts the top view at a height, under the same limits.
    static double share(double top, double room);
    // The alignment of the rows heading the transcript and briefing boxes.
    static constexpr Qt::Alignment headingAlignment = Qt::AlignVCenter;
};

} // namespace kr::ui
