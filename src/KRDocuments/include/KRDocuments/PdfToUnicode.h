#pragma once

#include <QByteArray>

class QPDF;

namespace kr {

// Makes the text of exported PDFs read back as it was written. The PDF engine
// records each glyph's text as the lowest code point its font maps to the
// glyph; CJK fonts draw a radical and the ideograph it stands for with one
// glyph, so "日本" would be copied and searched as "⽇本" (KANGXI RADICAL SUN).
// The text mappings are rewritten to name the ideograph instead.
class PdfToUnicode {
public:
    PdfToUnicode() = delete;

    // The unified ideograph a CJK radical stands for (its equivalent unified
    // ideograph); any other code point unchanged.
    static char32_t unifiedIdeograph(char32_t c);
    // A ToUnicode CMap with every destination text mapped through
    // unifiedIdeograph(); source codes and everything else stay as they are.
    static QByteArray repaired(const QByteArray& cmap);
    // Rewrites the text mappings of every font of the document that needs it
    // (both mends below); returns how many were rewritten.
    static int repair(QPDF& document);

    // The engine maps only characters of the Basic Multilingual Plane, so
    // glyphs of emoji and of other characters above U+FFFF get no text at all
    // and vanish when the page is copied or searched. Each such glyph of an
    // embedded TrueType subset is found again in the installed font the subset
    // was cut from, by its outline, and its character added to the mapping.
    // Returns how many glyphs got their text.
    static int addSupplementaryTexts(QPDF& document);
};

} // namespace kr
