#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace kr::session {

// The name of a new recording file: "capture-", the start time in ISO 8601
// (UTC, whole seconds) with every ":" replaced by "-", "-", the first eight
// characters of the upper-case identifier, ".wav"; for example
// capture-2025-03-14T09-26-53Z-3F2A9C1D.wav. Two recordings started within the
// same second differ in those eight characters.
QString recordingFileName(const QDateTime& startTime, const QUuid& id);

} // namespace kr::session
