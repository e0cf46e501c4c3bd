#pragma once

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"
#include "KRInference/RecordingType.h"
#include "KRInference/TranslationLanguage.h"

#include <QString>

namespace kr::ui {

// Display names in the interface language. The forms with a table or locale
// argument serve callers (and tests) that choose the language themselves.
QString name(RecordingType type);
QString name(RecordingType type, const MessageTable& table);

// The audio source by its raw value ("system", "microphone"); any other value
// reads as system audio.
QString audioSourceName(const QString& rawValue);
QString audioSourceName(const QString& rawValue, const MessageTable& table);

// Automatic detection is a message; any other language is named by the locale:
// its name for the identifier, else for the identifier's language, else the
// identifier itself.
QString name(const TranslationLanguage& language);
QString name(const TranslationLanguage& language, const MessageTable& table,
             const InterfaceLocale& locale);

// A percentage from 0 to 100 as text, with no fraction digits ("42%").
QString percentInInterface(double percent);
QString percentIn(double percent, const InterfaceLocale& locale);

} // namespace kr::ui
