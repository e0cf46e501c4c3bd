#pragma once

#include "KRCore/ModelFolders.h"

#include <QString>

namespace kr::ui {

// The sentences that say which model cannot be used, where it was looked for
// and the one command that installs it. "asr" is the speech model, "insight"
// the language model; any other name is said as it is.
class ModelAdvice {
public:
    // For a lookup that found no complete folder: missing (with every place
    // looked at), incomplete (with the files it lacks) or unreadable.
    static QString notFound(const ModelFolders::Lookup& lookup);
    // For a complete folder whose loading failed; reason names the file and why.
    static QString loadFailed(const QString& name, const QString& folder, const QString& reason);

    // The notice of the briefing panel when there is no language model: the
    // one start-up found (setLanguageModelNotice), or the plain notice when
    // nothing was looked up (a panel made without the application).
    static QString languageModelNotice();
    static void setLanguageModelNotice(const QString& notice);
};

} // namespace kr::ui
