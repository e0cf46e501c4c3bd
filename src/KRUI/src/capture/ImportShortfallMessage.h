#pragma once

#include "KRCore/Messages.h"

#include <QString>
#include <optional>

namespace kr::ui {

// What the recording session tells the user when an imported file did not come
// through whole: the seconds imported (rounded down) of the seconds the file
// should have given (never shown as equal to them), or, when the file gives no
// length to compare with, the seconds imported alone. The numbers come from
// the import's shortfall report (ImportShortfall::importedSeconds and
// expectedSeconds()).
QString importShortfallMessage(double importedSeconds, std::optional<double> expectedSeconds,
                               const MessageTable& table = MessageTable::forInterface());

} // namespace kr::ui
