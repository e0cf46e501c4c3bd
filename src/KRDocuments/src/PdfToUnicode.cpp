/*
 * Rewrites the ToUnicode CMaps of a PDF so that its text reads as ordinary characters. repair()
 * runs two passes in order. The first takes /ToUnicode streams through repaired(), which scans a
 * CMap once and swaps CJK radicals in its destinations for unified ideographs by way of
 * unifiedIdeograph(). Then addSupplementaryTexts() reads the streams as the first pass left them,
 * finds glyphs that have a width but no text, and names them by comparing their outlines with
 * those of the installed font. Both passes change the QPDF object in place.
 */
#include "KRDocuments/PdfToUnicode.h"

#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <unicode/normalizer2.h>
#include <utility>
#include <vector>

namespace kr {

namespace {

// CJK Radicals Supplement: the equivalent unified ideographs of the Unicode
// Character Database (Equivalent_Unified_Ideograph, Unicode 14).
constexpr std::pair<char32_t, char32_t> supplement[] = {
    {0x2E81, 0x5382},  {0x2E82, 0x4E5B},  {0x2E83, 0x4E5A},  {0x2E84, 0x4E59},  {0x2E85, 0x4EBB},
    {0x2E86, 0x5182},  {0x2E87, 0x20628}, {0x2E88, 0x5200},  {0x2E89, 0x5202},  {0x2E8A, 0x535C},
    {0x2E8B, 0x353E},  {0x2E8C, 0x5C0F},  {0x2E8D, 0x5C0F},  {0x2E8E, 0x5140},  {0x2E8F, 0x5C23},
    {0x2E90, 0x5C22},  {0x2E91, 0x21BC2}, {0x2E92, 0x5DF3},  {0x2E93, 0x5E7A},  {0x2E94, 0x5F51},
    {0x2E95, 0x5F50},  {0x2E96, 0x5FC4},  {0x2E97, 0x5FC3},  {0x2E98, 0x624C},  {0x2E99, 0x6535},
    {0x2E9B, 0x65E1},  {0x2E9C, 0x65E5},  {0x2E9D, 0x6708},  {0x2E9E, 0x6B7A},  {0x2E9F, 0x6BCD},
    {0x2EA0, 0x6C11},  {0x2EA1, 0x6C35},  {0x2EA2, 0x6C3A},  {0x2EA3, 0x706C},  {0x2EA4, 0x722B},
    {0x2EA5, 0x722B},  {0x2EA6, 0x4E2C},  {0x2EA7, 0x725B},  {0x2EA8, 0x72AD},  {0x2EA9, 0x738B},
    {0x2EAA, 0x24D14}, {0x2EAB, 0x76EE},  {0x2EAC, 0x793A},  {0x2EAD, 0x793B},  {0x2EAE, 0x25AD7},
    {0x2EAF, 0x7CF9},  {0x2EB0, 0x7E9F},  {0x2EB1, 0x7F53},  {0x2EB2, 0x7F52},  {0x2EB3, 0x34C1},
    {0x2EB4, 0x5197},  {0x2EB5, 0x2626B}, {0x2EB6, 0x7F8A},  {0x2EB7, 0x2634C}, {0x2EB8, 0x2634B},
    {0x2EB9, 0x8002},  {0x2EBA, 0x8080},  {0x2EBB, 0x807F},  {0x2EBC, 0x8089},  {0x2EBD, 0x26951},
    {0x2EBE, 0x8279},  {0x2EBF, 0x8279},  {0x2EC0, 0x8279},  {0x2EC1, 0x864E},  {0x2EC2, 0x8864},
    {0x2EC3, 0x8980},  {0x2EC4, 0x897F},  {0x2EC5, 0x89C1},  {0x2EC6, 0x89D2},  {0x2EC7, 0x278B2},
    {0x2EC8, 0x8BA0},  {0x2EC9, 0x8D1D},  {0x2ECA, 0x27FB7}, {0x2ECB, 0x8F66},  {0x2ECC, 0x8FB6},
    {0x2ECD, 0x8FB6},  {0x2ECE, 0x8FB6},  {0x2ECF, 0x9091},  {0x2ED0, 0x9485},  {0x2ED1, 0x9577},
    {0x2ED2, 0x9578},  {0x2ED3, 0x957F},  {0x2ED4, 0x95E8},  {0x2ED5, 0x28E0F}, {0x2ED6, 0x961D},
    {0x2ED7, 0x96E8},  {0x2ED8, 0x9752},  {0x2ED9, 0x97E6},  {0x2EDA, 0x9875},  {0x2EDB, 0x98CE},
    {0x2EDC, 0x98DE},  {0x2EDD, 0x98DF},  {0x2EDE, 0x2967F}, {0x2EDF, 0x98E0},  {0x2EE0, 0x9963},
    {0x2EE1, 0x29810}, {0x2EE2, 0x9A6C},  {0x2EE3, 0x9AA8},  {0x2EE4, 0x9B3C},  {0x2EE5, 0x9C7C},
    {0x2EE6, 0x9E1F},  {0x2EE7, 0x5364},  {0x2EE8, 0x9EA6},  {0x2EE9, 0x9EC4},  {0x2EEA, 0x9EFE},
    {0x2EEB, 0x6589},  {0x2EEC, 0x9F50},  {0x2EED, 0x6B6F},  {0x2EEE, 0x9F7F},  {0x2EEF, 0x7ADC},
    {0x2EF0, 0x9F99},  {0x2EF1, 0x9F9C},  {0x2EF2, 0x4E80},  {0x2EF3, 0x9F9F},
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The text of a destination string (UTF-16BE in hexadecimal) mapped through
// unifiedIdeograph(); nothing when it is unchanged or not a text string.
std::optional<QByteArray> mappedDestination(QByteArrayView hex) {
    // Four hex digits make one UTF-16 unit, so a string of another length cannot be such text.
    // Returning nothing makes repaired() copy the original bytes.
    if (hex.size() % 4 != 0 || hex.isEmpty())
        return std::nullopt;
    QString text;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const uint unit = QByteArray(hex.sliced(i, 4).data(), 4).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        text.append(QChar(static_cast<char16_t>(unit)));
    }
    bool changed = false;
    QString out;
    // toUcs4() joins surrogate pairs, so the mapping sees whole characters. A result may need more
    // units than its source: 2E87 maps to U+20628, which is written as D841DE28.
    for (char32_t c : text.toUcs4()) {
        const char32_t mapped = PdfToUnicode::unifiedIdeograph(c);
        changed = changed || mapped != c;
        out.append(QString::fromUcs4(&mapped, 1));
    }
    if (!changed)
        return std::nullopt;
    QByteArray encoded;
    // Each unit is padded to four digits, because 41 in place of 0041 would shift the reading of
    // what follows.
    for (QChar unit : out)
        encoded += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
    return encoded;
}

} // namespace

char32_t PdfToUnicode::unifiedIdeograph(char32_t c) {
    if (c >= 0x2E80 && c < 0x2F00) {
        // The binary search needs the table sorted by its first column, so a new entry must go in
        // its numeric place.
        const auto found = std::lower_bound(std::begin(supplement), std::end(supplement), c,
                                            [](const std::pair<char32_t, char32_t>& entry,
                                               char32_t key) { return entry.first < key; });
        // lower_bound gives the first entry not below c, which may belong to another character.
        // U+2E9A has no entry, so the search stops at 2E9B and the equality test returns U+2E9A
        // unchanged.
        return found != std::end(supplement) && found->first == c ? found->second : c;
    }
    if (c >= 0x2F00 && c <= 0x2FD5) {
        // Every Kangxi radical decomposes to exactly its unified ideograph.
        UErrorCode status = U_ZERO_ERROR;
        // ICU owns this shared instance, so it is not deleted here. The status is tested before
        // the pointer is used; if loading failed, c goes back unchanged.
        const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
        icu::UnicodeString decomposition;
        if (U_SUCCESS(status) && nfkc->getDecomposition(static_cast<UChar32>(c), decomposition) &&
            decomposition.countChar32() == 1)
            return static_cast<char32_t>(decomposition.char32At(0));
    }
    return c;
}

// Copies the CMap to out in one pass, while section, position and inArray tell which role the next
// string plays. Only a destination that mappedDestination() changes is written anew. In a bfchar
// section holding the strings 0003 and 2F00, the first stands at position 0 and stays, and the
// second at position 1 becomes 4E00.
QByteArray PdfToUnicode::repaired(const QByteArray& cmap) {
    enum class Section { none, bfchar, bfrange };
    Section section = Section::none;
    int position = 0; // of the string within its entry
    bool inArray = false;
    std::vector<std::pair<QByteArray, QByteArray>> strings; // source, destination
    QByteArray out;
    out.reserve(cmap.size());
    qsizetype i = 0;
    // A keyword counts only when no letter follows it, so a longer word with the same start is not
    // taken for it. The cast is needed because isalpha() is undefined for negative char values.
    const auto keywordAt = [&](qsizetype at, QByteArrayView word) {
        return QByteArrayView(cmap).sliced(at).startsWith(word) &&
               (at + word.size() == cmap.size() ||
                !std::isalpha(static_cast<unsigned char>(cmap[at + word.size()])));
    };
    // Kept across turns of the loop, since the low and high codes are read before the destination
    // they apply to.
    QByteArray rangeLow;
    QByteArray rangeHigh;
    while (i < cmap.size()) {
        const char c = cmap[i];
        // Comments are copied whole, so a bracket or keyword inside one does not move the state.
        if (c == '%') { // a comment runs to the end of its line
            while (i < cmap.size() && cmap[i] != '\n' && cmap[i] != '\r')
                out += cmap[i++];
            continue;
        }
        if (c == '<' && i + 1 < cmap.size() && cmap[i + 1] != '<') {
            qsizetype end = i + 1;
            while (end < cmap.size() && cmap[end] != '>')
                ++end;
            // A string with no closing bracket ends the scan, and the rest is copied as it stands.
            if (end >= cmap.size()) {
                out += cmap.mid(i);
                break;
            }
            // Whitespace may stand inside a PDF hex string, so only the digits are kept: 2F 00
            // reads as 2F00.
            QByteArray hex;
            for (qsizetype k = i + 1; k < end; ++k)
                if (isHexDigit(cmap[k]))
                    hex += cmap[k];
            bool destination = false;
            if (section == Section::bfchar) {
                destination = position % 2 == 1;
                ++position;
            } else if (section == Section::bfrange) {
                // Strings in an array do not advance position; the closing bracket does so once
                // for the whole array. After 0001, 0003 and an array of three texts, position is
                // 3, so the next string is a low code again.
                if (inArray) {
                    destination = true;
                } else {
                    const int slot = position % 3;
                    if (slot == 0)
                        rangeLow = hex;
                    else if (slot == 1)
                        rangeHigh = hex;
                    // A single start code: only a range of one code names one text.
                    destination = slot == 2 && rangeLow == rangeHigh;
                    ++position;
                }
            }
            const auto mapped = destination ? mappedDestination(hex) : std::nullopt;
            if (mapped)
                out += '<' + *mapped + '>';
            else
                out += cmap.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        if (section == Section::bfrange && c == '[') {
            inArray = true;
        } else if (section == Section::bfrange && c == ']') {
            inArray = false;
            ++position; // the array stood in the third place
        } else if (keywordAt(i, "beginbfchar")) {
            // Counting starts afresh with each section, so an incomplete entry in one cannot shift
            // the roles in the next.
            section = Section::bfchar;
            position = 0;
        } else if (keywordAt(i, "beginbfrange")) {
            section = Section::bfrange;
            position = 0;
            inArray = false;
        } else if (keywordAt(i, "endbfchar") || keywordAt(i, "endbfrange")) {
            // Outside the two kinds of section strings are copied untouched, codespace ranges
            // among them.
            section = Section::none;
        }
        out += c;
        ++i;
    }
    return out;
}

// Returns the number of rewritten streams plus the number of texts added, so zero means that
// neither pass changed the document.
int PdfToUnicode::repair(QPDF& document) {
    int count = 0;
    for (QPDFObjectHandle object : document.getAllObjects()) {
        if (!object.isDictionary() || !object.hasKey("/ToUnicode"))
            continue;
        QPDFObjectHandle stream = object.getKey("/ToUnicode");
        if (!stream.isStream())
            continue;
        // The data comes decoded from general-purpose filters such as Flate, since repaired()
        // needs the plain CMap.
        const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
        const QByteArray before(reinterpret_cast<const char*>(data->getBuffer()),
                                static_cast<qsizetype>(data->getSize()));
        const QByteArray after = repaired(before);
        // An unchanged stream is left alone, with its compression. A stream shared by several
        // fonts counts once, as the second visit finds nothing more to map.
        if (after == before)
            continue;
        // The null filter and parameters mark the new bytes as unfiltered; the old filter entries
        // would no longer describe them.
        stream.replaceStreamData(after.toStdString(), QPDFObjectHandle::newNull(),
                                 QPDFObjectHandle::newNull());
        ++count;
    }
    return count + addSupplementaryTexts(document);
}

namespace {

// The source codes a ToUnicode CMap gives a text to.
std::set<unsigned> mappedCodes(const QByteArray& cmap) {
    // The sections are cut out first and entries matched only inside them, because codespace
    // ranges are pairs of hex strings too and would pass for entries. Codes are kept as numbers,
    // so 0A and 000A are the same code.
    std::set<unsigned> codes;
    const QString text = QString::fromLatin1(cmap);
    // The lazy match stops at the nearest end keyword; a greedy one would take in everything from
    // the first section to the last.
    static const QRegularExpression chars(QStringLiteral(R"(beginbfchar(.*?)endbfchar)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression charEntry(
        QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<[0-9A-Fa-f\s]*>)"));
    static const QRegularExpression ranges(QStringLiteral(R"(beginbfrange(.*?)endbfrange)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // The destination may be one string or a bracketed array; either way only the two codes are
    // captured.
    static const QRegularExpression rangeEntry(
        QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(?:<[0-9A-Fa-f\s]*>|\[[^\]]*\]))"));
    for (auto section = chars.globalMatch(text); section.hasNext();)
        for (auto entry = charEntry.globalMatch(section.next().captured(1)); entry.hasNext();)
            codes.insert(entry.next().captured(1).toUInt(nullptr, 16));
    for (auto section = ranges.globalMatch(text); section.hasNext();) {
        for (auto entry = rangeEntry.globalMatch(section.next().captured(1)); entry.hasNext();) {
            const auto m = entry.next();
            const unsigned low = m.captured(1).toUInt(nullptr, 16);
            const unsigned high = m.captured(2).toUInt(nullptr, 16);
            // The difference test stops after 65536 codes, so a broken high code cannot make the
            // set grow without limit.
            for (unsigned c = low; c <= high && c - low < 0x10000; ++c)
                codes.insert(c);
        }
    }
    return codes;
}

// The CIDs a CID font's /W array gives widths to: every glyph of the subset.
std::vector<unsigned> widthCodes(QPDFObjectHandle widths) {
    // /W mixes two forms: a first CID with an array of widths, or a first and a last CID with one
    // shared width. From 3 [500 600] 10 12 700 come the codes 3, 4, 10, 11 and 12. At input in
    // neither form the loop stops and keeps what it has read.
    std::vector<unsigned> codes;
    if (!widths.isArray())
        return codes;
    const int n = widths.getArrayNItems();
    for (int i = 0; i + 1 < n;) {
        QPDFObjectHandle first = widths.getArrayItem(i);
        QPDFObjectHandle second = widths.getArrayItem(i + 1);
        if (!first.isInteger())
            break;
        const long long start = first.getIntValue();
        if (second.isArray()) {
            // The limit of 65536 applies to the whole list and also bounds a range with a huge
            // end.
            for (int k = 0; k < second.getArrayNItems() && codes.size() < 0x10000; ++k)
                codes.push_back(static_cast<unsigned>(start + k));
            i += 2;
        } else if (i + 2 < n && second.isInteger()) {
            for (long long c = start; c <= second.getIntValue() && codes.size() < 0x10000; ++c)
                codes.push_back(static_cast<unsigned>(c));
            i += 3;
        } else {
            break;
        }
    }
    return codes;
}

// The largest distance between corresponding points of two outlines;
// infinity when they are not made of the same elements.
qreal outlineDistance(const QPainterPath& a, const QPainterPath& b) {
    // Empty outlines count as different, so a blank glyph such as a space is never named by its
    // shape.
    if (a.elementCount() != b.elementCount() || a.isEmpty())
        return std::numeric_limits<qreal>::infinity();
    qreal d = 0;
    for (int e = 0; e < a.elementCount(); ++e) {
        const QPainterPath::Element p = a.elementAt(e);
        const QPainterPath::Element q = b.elementAt(e);
        if (p.type != q.type)
            return std::numeric_limits<qreal>::infinity();
        // Takes the larger of the horizontal and vertical gaps, not the straight line: a point off
        // by 3 and 4 counts as 4.
        d = std::max({d, std::abs(p.x - q.x), std::abs(p.y - q.y)});
    }
    return d;
}

// The characters above U+FFFF that the installed font draws with the subset's
// glyphs, matched by outline.
std::map<unsigned, char32_t> supplementaryTexts(const QByteArray& subsetData,
                                                const std::vector<unsigned>& glyphs) {
    std::map<unsigned, char32_t> found;
    constexpr qreal size = 1000;
    const QRawFont subset(subsetData, size, QFont::PreferNoHinting);
    if (!subset.isValid())
        return found;
    QFont font(subset.familyName());
    font.setStyleName(subset.styleName());
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont installed = QRawFont::fromFont(font);
    // fromFont() may hand back a substitute when the family is not installed; comparing family
    // names keeps such a font from naming glyphs.
    if (!installed.isValid() || installed.familyName() != subset.familyName())
        return found;
    // Outlines and advances can be compared only at one size, the 1000 pixels the subset was
    // opened with.
    installed.setPixelSize(size);
    // Every character of the supplementary planes the installed font has, by
    // glyph (the first character of a glyph wins, as for the others).
    std::map<quint32, char32_t> candidates;
    for (char32_t c = 0x10000; c < 0x40000; ++c) {
        if (!installed.supportsCharacter(c))
            continue;
        const QList<quint32> g = installed.glyphIndexesForString(QString::fromUcs4(&c, 1));
        // Glyph 0 is the missing-glyph shape, and a character that gives several glyphs has no
        // single outline to compare.
        if (g.size() == 1 && g[0] != 0)
            candidates.emplace(g[0], c);
    }
    if (candidates.empty())
        return found;
    // The engine writes the subset's outlines anew, rounded to whole font
    // units and with curves approximated, so an outline matches within a
    // tolerance, and only when no other glyph comes as near.
    // Outlines are drawn at most a few thousand times per font: a font whose
    // glyphs all share one advance (CJK) would otherwise draw every one of
    // its supplementary glyphs for each glyph to name.
    const qreal tolerance = size * 0.025;
    constexpr std::size_t outlineBudget = 4000;
    std::map<quint32, QPainterPath> outlines;
    for (unsigned glyph : glyphs) {
        const QPainterPath outline = subset.pathForGlyph(glyph);
        const QList<QPointF> advance = subset.advancesForGlyphIndexes({glyph});
        qreal best = std::numeric_limits<qreal>::infinity();
        qreal second = best;
        char32_t character = 0;
        for (const auto& [candidate, c] : candidates) {
            // Candidates with another advance are ruled out first, which spares drawing their
            // outlines.
            if (installed.advancesForGlyphIndexes({candidate}) != advance)
                continue;
            auto known = outlines.find(candidate);
            if (known == outlines.end()) {
                // The cache keeps installed outlines from one glyph to the next. Once 4000 are
                // held and another is needed, the search ends with the glyphs named so far, and
                // the others stay without text.
                if (outlines.size() >= outlineBudget)
                    return found;
                known = outlines.emplace(candidate, installed.pathForGlyph(candidate)).first;
            }
            const qreal d = outlineDistance(outline, known->second);
            if (d < best) {
                second = best;
                best = d;
                character = c;
            } else if (d < second) {
                second = d;
            }
        }
        // The tolerance is 25 at this size. Nearest distances of 10 and 40 name the glyph; 10 and
        // 20 leave two plausible characters, so it stays unnamed. The same holds for two equal
        // distances, as the later one is stored in second.
        if (best <= tolerance && second > tolerance)
            found.emplace(glyph, character);
    }
    return found;
}

// Pads to at least four upper-case digits, so 2A gives 002A; a value above FFFF would keep its
// extra digits.
QByteArray hex4(unsigned v) {
    return QByteArray::number(v, 16).rightJustified(4, '0').toUpper();
}

} // namespace

// Only adds entries: codes the CMap already maps are left out of missing, so their texts stay as
// they are. The result counts texts, not fonts.
int PdfToUnicode::addSupplementaryTexts(QPDF& document) {
    int count = 0;
    for (QPDFObjectHandle font : document.getAllObjects()) {
        if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type0"))
            continue;
        QPDFObjectHandle cmapStream = font.getKey("/ToUnicode");
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        if (!cmapStream.isStream() || !descendants.isArray() || descendants.getArrayNItems() != 1)
            continue;
        QPDFObjectHandle cidFont = descendants.getArrayItem(0);
        QPDFObjectHandle file = cidFont.getKey("/FontDescriptor").isDictionary()
                                    ? cidFont.getKey("/FontDescriptor").getKey("/FontFile2")
                                    : QPDFObjectHandle::newNull();
        // The identity map makes CIDs and glyph numbers the same, which lets the codes from /W go
        // to supplementaryTexts() as glyphs.
        if (!file.isStream() || !cidFont.getKey("/CIDToGIDMap").isNameAndEquals("/Identity"))
            continue;
        const std::shared_ptr<Buffer> data = cmapStream.getStreamData(qpdf_dl_generalized);
        const QByteArray cmap(reinterpret_cast<const char*>(data->getBuffer()),
                              static_cast<qsizetype>(data->getSize()));
        const std::set<unsigned> mapped = mappedCodes(cmap);
        std::vector<unsigned> missing;
        for (unsigned code : widthCodes(cidFont.getKey("/W")))
            if (code != 0 && mapped.count(code) == 0)
                missing.push_back(code);
        // New sections go just before the last endcmap; without that word there is no place for
        // them and the font is passed over.
        const qsizetype end = cmap.lastIndexOf("endcmap");
        if (missing.empty() || end < 0)
            continue;
        const std::shared_ptr<Buffer> fontData = file.getStreamData(qpdf_dl_generalized);
        const auto texts =
            supplementaryTexts(QByteArray(reinterpret_cast<const char*>(fontData->getBuffer()),
                                          static_cast<qsizetype>(fontData->getSize())),
                               missing);
        if (texts.empty())
            continue;
        // At most 100 entries a section, as CMaps require.
        QByteArray entries;
        auto it = texts.begin();
        while (it != texts.end()) {
            QByteArray section;
            // The count stands before beginbfchar, so a section is gathered before its header is
            // written. 250 texts give sections of 100, 100 and 50.
            int n = 0;
            for (; it != texts.end() && n < 100; ++it, ++n) {
                // Characters above U+FFFF are written as a surrogate pair. For U+20BB7 the
                // remainder is 10BB7: its upper part 42 gives D842 and its lower ten bits 3B7 give
                // DFB7.
                const char32_t c = it->second - 0x10000;
                section += '<' + hex4(it->first) + "> <" + hex4(0xD800 + (c >> 10)) +
                           hex4(0xDC00 + (c & 0x3FF)) + ">\n";
            }
            entries += QByteArray::number(n) + " beginbfchar\n" + section + "endbfchar\n";
        }
        const QByteArray after = cmap.left(end) + entries + cmap.mid(end);
        cmapStream.replaceStreamData(after.toStdString(), QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
        count += static_cast<int>(texts.size());
    }
    return count;
}

} // namespace kr
