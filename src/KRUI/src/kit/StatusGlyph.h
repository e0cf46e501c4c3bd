#pragma once

namespace kr::ui {

// The mark that tells what the recorder is doing: a pulsing dot while it
// records, a turning arc while it starts, wraps up or a refine runs, pause bars
// while paused, and a still dot when idle or degraded.
enum class StatusGlyph { pulsingDot, spinner, pauseBars, dot };

} // namespace kr::ui
