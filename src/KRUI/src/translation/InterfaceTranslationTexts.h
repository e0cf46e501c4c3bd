#pragma once

#include "KRTranslation/TranslationTexts.h"

namespace kr::ui {

// The texts translation passes write into a model, in the interface language:
// looked up in the string tables, with languages named as the interface names
// them.
translation::TranslationTexts interfaceTranslationTexts();

} // namespace kr::ui
