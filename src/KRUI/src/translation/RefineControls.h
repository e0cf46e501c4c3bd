#pragma once

#include <QString>
#include <functional>

namespace kr::ui {

// What a refine counts while it runs: a transcript's paragraphs or a
// briefing's lines.
enum class RefineUnit { paragraphs, lines };

// The help of the refine percentage: "3 of 7 paragraphs refined".
QString refinedText(RefineUnit unit, int done, int total);

// The inputs of a translated pane's refine control, built by the pane that
// hosts it.
struct RefineControls {
    // A refine of this text is in flight.
    bool isRunning = false;
    // A refine may start now (the refine gate answers ready).
    bool isAvailable = false;
    // The Refine button's help, already in the interface language.
    QString help;
    RefineUnit progressUnit = RefineUnit::paragraphs;
    std::function<void()> start;
    std::function<void()> stop;
};

} // namespace kr::ui
