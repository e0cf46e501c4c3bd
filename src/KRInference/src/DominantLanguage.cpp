#include "KRInference/DominantLanguage.h"

#include <cld2/public/compact_lang_det.h>
#include <climits>

namespace kr {

namespace {
// The recognizer gives up on a whole text that holds one character outside
// interchange-valid Unicode (most control characters, noncharacters); such
// characters carry no language, so they become spaces.
QString interchangeValid(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t cp = c.unicode();
        bool surrogatePair = false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text[i + 1]);
            surrogatePair = true;
        }
        const bool control =
            (cp < 0x20 && cp != u'\t' && cp != u'\n' && cp != u'\r') || (cp >= 0x7F && cp <= 0x9F);
        const bool nonCharacter = (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
        const bool loneSurrogate = !surrogatePair && c.isSurrogate();
        if (control || nonCharacter || loneSurrogate) {
            out += u' ';
        } else {
            out += c;
            if (surrogatePair)
                out += text[++i];
        }
    }
    return out;
}
} // namespace

std::optional<QString> dominantLanguageCode(const QString& text) {
    const QByteArray utf8 = interchangeValid(text).toUtf8();
    if (utf8.isEmpty())
        return std::nullopt;
    // The recognizer takes an int length; a longer text is judged by its start.
    const int length = utf8.size() > INT_MAX ? INT_MAX : static_cast<int>(utf8.size());
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::Language lang =
        CLD2::DetectLanguageCheckUTF8(utf8.constData(), length, true, &reliable, &validPrefix);
    if (lang == CLD2::UNKNOWN_LANGUAGE || lang == CLD2::TG_UNKNOWN_LANGUAGE)
        return std::nullopt;
    const char* code = CLD2::LanguageCode(lang);
    if (!code || !*code || qstrcmp(code, "un") == 0)
        return std::nullopt;
    return QString::fromLatin1(code);
}

} // namespace kr
