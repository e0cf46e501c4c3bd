/*
 * Prepares text for tokenization: normalize brings it into a Unicode normal form through ICU,
 * SplitPattern cuts it into pieces with a PCRE2 pattern, and quoteLiteral turns plain text into a
 * pattern that matches it. A SplitPattern compiles once in its constructor and is then only read;
 * splitIsolated creates its own match state per call. Text given to splitIsolated must already be
 * valid UTF-8, because matching skips that check. Failures of either library surface as
 * TokenizerError.
 */
#include "tokenizer/Pipeline.h"

#include "KRNeural/Tokenizer.h"
#include "tokenizer/Utf8.h"

// Must come before pcre2.h, which uses it to map the generic function names to their 8-bit
// versions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <cctype>
#include <pcre2.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace kr::neural::tokenizer {

namespace {

bool isAscii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The instances belong to ICU and must not be closed by the caller. A null result means that the
// form is not one of the four or that ICU failed.
const UNormalizer2* normalizerFor(NormalForm form, UErrorCode& status) {
    switch (form) {
    case NormalForm::NFC:
        return unorm2_getNFCInstance(&status);
    case NormalForm::NFD:
        return unorm2_getNFDInstance(&status);
    case NormalForm::NFKC:
        return unorm2_getNFKCInstance(&status);
    case NormalForm::NFKD:
        return unorm2_getNFKDInstance(&status);
    }
    return nullptr;
}

// PCRE2 still counts U+180E (Mongolian vowel separator) in \s, as Unicode did
// before 6.3; the reference tokenizers' \s is the White_Space property, which
// no longer has it. So \s and \S are spelled as that property, inside and
// outside character classes; \Q...\E literals and every other escape stay as
// written.
std::string withWhiteSpaceProperty(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A backslash with nothing after it is copied unchanged, leaving the error to the
        // compiler.
        if (pattern[i] != '\\' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        const char escaped = pattern[i + 1];
        if (escaped == 's') {
            out += "\\p{White_Space}";
        } else if (escaped == 'S') {
            out += "\\P{White_Space}";
        } else if (escaped == 'Q') {
            // Inside \Q...\E a \s is two plain characters, so the whole stretch is copied, up to
            // the end of the pattern if \E is missing. The index lands one short of the stop
            // because the loop adds one.
            const std::size_t end = pattern.find("\\E", i + 2);
            const std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
            out.append(pattern.substr(i, stop - i));
            i = stop - 1;
            continue;
        } else {
            // Copying both characters together keeps an escaped backslash from lending its second
            // half to a following s: \\s is a backslash and the letter s, and stays so.
            out += pattern.substr(i, 2);
        }
        ++i;
    }
    return out;
}

// Returns null on failure with the code and offset filled in; otherwise the caller owns the
// result. PCRE2_UCP makes \d, \w and \b follow Unicode properties instead of ASCII.
pcre2_code* compilePattern(std::string_view pattern, int& errorCode, PCRE2_SIZE& errorOffset) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                         PCRE2_UTF | PCRE2_UCP, &errorCode, &errorOffset, nullptr);
}

} // namespace

std::string normalize(std::string_view text, NormalForm form) {
    // Every normal form leaves ASCII as it is; most prompt text is ASCII.
    if (isAscii(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = normalizerFor(form, status);
    if (U_FAILURE(status) || normalizer == nullptr) {
        throw TokenizerError(TokenizerErrorCode::UnsupportedComponent,
                             "Unicode normalizer unavailable");
    }
    // UTF-16 needs no more units than UTF-8 has bytes (a four-byte character takes two units), so
    // the byte count is enough, plus one for the terminator.
    std::u16string wide(text.size() + 1, u'\0');
    int32_t wideLength = 0;
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        throw TokenizerError(TokenizerErrorCode::EncodingFailed, "text is not valid UTF-8");
    }
    if (unorm2_isNormalized(normalizer, wide.data(), wideLength, &status) && U_SUCCESS(status)) {
        return std::string(text);
    }
    // ICU functions return at once when handed a failed status, so an error from the quick check
    // must be cleared before normalizing.
    status = U_ZERO_ERROR;
    // Decomposition can grow text; NFKD of some compatibility characters
    // expands up to 18-fold, so ask ICU for the size when the guess is short.
    std::u16string normalized(static_cast<std::size_t>(wideLength) * 3 + 16, u'\0');
    int32_t normalizedLength =
        unorm2_normalize(normalizer, wide.data(), wideLength, normalized.data(),
                         static_cast<int32_t>(normalized.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        // The overflowing call still reports the full length, so the second attempt has an exact
        // size. The status is reset first for the same reason as above.
        normalized.assign(static_cast<std::size_t>(normalizedLength) + 1, u'\0');
        normalizedLength = unorm2_normalize(normalizer, wide.data(), wideLength, normalized.data(),
                                            static_cast<int32_t>(normalized.size()), &status);
    }
    if (U_FAILURE(status)) {
        throw TokenizerError(TokenizerErrorCode::EncodingFailed, "Unicode normalization failed");
    }
    // One UTF-16 unit becomes at most three bytes of UTF-8, and a surrogate pair takes four for
    // its two units, so this buffer cannot be too short. The resize below removes the slack.
    std::string out(static_cast<std::size_t>(normalizedLength) * 3 + 1, '\0');
    int32_t outLength = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, normalized.data(),
                normalizedLength, &status);
    if (U_FAILURE(status)) {
        throw TokenizerError(TokenizerErrorCode::EncodingFailed, "Unicode normalization failed");
    }
    out.resize(static_cast<std::size_t>(outLength));
    return out;
}

// Owns the compiled pattern. Freeing null is allowed, so a constructor that throws after a failed
// compile cleans up correctly.
struct SplitPattern::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

SplitPattern::SplitPattern(std::string_view pattern) : code_(std::make_unique<Code>()) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Each rewritten \s grows from 2 to 15 characters, so an error offset in the rewritten pattern
    // can lie 13 or more past the matching place in the caller's.
    code_->code = compilePattern(withWhiteSpaceProperty(pattern), errorCode, errorOffset);
    if (code_->code == nullptr) {
        // The pattern as written fails alike; its offset is the one to report.
        pcre2_code_free(compilePattern(pattern, errorCode, errorOffset));
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof(message));
        throw TokenizerError(TokenizerErrorCode::MalformedFile,
                             "pre-tokenizer pattern does not compile at offset " +
                                 std::to_string(errorOffset) + ": " +
                                 reinterpret_cast<const char*>(message));
    }
    // JIT is a speed-up only; the interpreter gives the same matches.
    pcre2_jit_compile(code_->code, PCRE2_JIT_COMPLETE);
}

// Defined here, where Code is complete, because the unique_ptr needs its destructor.
SplitPattern::~SplitPattern() = default;

// Appends matches and the text between them to out in order, without clearing it. With the pattern
// \d+, "ab12c" gives "ab", "12" and "c".
void SplitPattern::splitIsolated(std::string_view text, std::vector<std::string>& out) const {
    if (text.empty()) {
        return;
    }
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(code_->code, nullptr), &pcre2_match_data_free);
    if (!match) {
        throw TokenizerError(TokenizerErrorCode::EncodingFailed, "out of memory");
    }
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    // gapStart marks the end of the last piece written and searchFrom the place of the next
    // search. They differ after an empty match: \d* on "ab1" moves the search past a and b while
    // the gap still starts at 0, so the pieces are "ab" and "1".
    std::size_t gapStart = 0;
    std::size_t searchFrom = 0;
    while (searchFrom < text.size()) {
        // The text was validated once; checking it again on every call would
        // make splitting quadratic.
        const int rc = pcre2_match(code_->code, subject, text.size(), searchFrom,
                                   PCRE2_NO_UTF_CHECK, match.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc < 0) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(rc, message, sizeof(message));
            throw TokenizerError(TokenizerErrorCode::EncodingFailed,
                                 std::string("pre-tokenizer pattern failed: ") +
                                     reinterpret_cast<const char*>(message));
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
        const std::size_t start = ovector[0];
        const std::size_t end = ovector[1];
        if (end == start) {
            // An empty match splits nothing; step over one character.
            std::size_t pos = start;
            if (pos >= text.size()) {
                break;
            }
            // Advancing by a whole character matters, since a search that starts inside a
            // multi-byte sequence is undefined without the UTF check.
            utf8::next(text, pos);
            searchFrom = pos;
            continue;
        }
        if (start > gapStart) {
            out.emplace_back(text.substr(gapStart, start - gapStart));
        }
        out.emplace_back(text.substr(start, end - start));
        gapStart = end;
        searchFrom = end;
    }
    if (gapStart < text.size()) {
        out.emplace_back(text.substr(gapStart));
    }
}

// Letters and digits are left bare because a backslash would give many of them a meaning, as in
// \d. Bytes from 0x80 up also pass unchanged, which keeps multi-byte characters intact. For
// example, a.b becomes a\.b.
std::string quoteLiteral(std::string_view literal) {
    // \Q...\E cannot hold "\E" itself, so quote character by character.
    std::string out;
    for (const char c : literal) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && !std::isalnum(u)) {
            out.push_back('\\');
            if (c == '\n') {
                out.push_back('n');
                continue;
            }
            if (c == '\r') {
                out.push_back('r');
                continue;
            }
            if (c == '\t') {
                out.push_back('t');
                continue;
            }
            // The backslash is already written, so this completes \x{0} and keeps a raw zero byte
            // out of the pattern.
            if (c == '\0') {
                out += "x{0}";
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

} // namespace kr::neural::tokenizer
