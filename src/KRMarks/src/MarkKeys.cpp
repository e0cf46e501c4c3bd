/*
 * Reads the signing, published and watermark keys from their files, and wraps libsodium for the
 * hashing, base64 and Ed25519 work around them. The getters for loaded keys go through withLoaded,
 * which fills one cache under a mutex on first use and keeps it until setFiles clears it. load
 * takes the configured files first and lays the user's file over them, so order decides which key
 * wins. A PDF signing key is handed out only when its public half equals the key published for the
 * requested version.
 */
#include "KRMarks/MarkKeys.h"

#include "KRCore/AppFolders.h"

#include <charconv>
#include <mutex>
#include <sstream>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>

#ifndef KR_PDF_SIGNING_KEY_FILE
#define KR_PDF_SIGNING_KEY_FILE ""
#endif
#ifndef KR_PUBLISHED_KEYS_FILE
#define KR_PUBLISHED_KEYS_FILE ""
#endif
#ifndef KR_WATERMARK_KEY
#error "KR_WATERMARK_KEY names the build's watermark key"
#endif
#ifndef KR_REPORT_KEY_FILE
#define KR_REPORT_KEY_FILE ""
#endif

namespace kr {

namespace {

void ensureSodium() {
    // The static runs its initialiser once, even with several threads arriving together. If it
    // throws, the static stays unset and the next call tries again. sodium_init returns 1 when the
    // library is already set up, so only a negative result is a failure.
    static const bool ready = [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
        return true;
    }();
    (void)ready;
}

} // namespace

namespace markcrypto {

std::string base64(std::span<const unsigned char> bytes) {
    ensureSodium();
    // The encoded length counts a terminating NUL: 32 bytes need a capacity of 45 and yield 44
    // characters.
    const size_t capacity = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out(capacity, '\0');
    sodium_bin2base64(out.data(), capacity, bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(capacity - 1); // the terminating NUL
    return out;
}

namespace {

// The value of a character of the RFC 4648 alphabet, or -1.
int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text) {
    // Decoded here rather than by libsodium: its 1.0.18 decoder reads every
    // byte >= 0x80 as "/", so a signature with such a byte in place of a "/"
    // would still verify. Every text is checked against the alphabet, its
    // padding and its unused bits before any byte comes out.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Strips two "=" at most. A third stays among the digits, where base64Value refuses it, so
    // "====" fails; empty text decodes to an empty vector.
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    const size_t digits = text.size() - padding;
    std::vector<unsigned char> out;
    out.reserve(digits * 3 / 4);
    uint32_t bits = 0;
    int bitCount = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int v = base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0)
            return std::nullopt;
        // Each digit shifts in six bits, and a byte leaves as soon as eight are waiting. For
        // "TQ==", 19 and 16 make 1232 in 12 bits; 1232 >> 4 gives 77, the letter M, and the four
        // bits left are 0. "TR==" would leave a 1 and is refused below.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(static_cast<unsigned char>(bits >> bitCount));
            // Drops the bits already written, so that after the loop bits holds just the unused
            // remainder.
            bits &= (1u << bitCount) - 1;
        }
    }
    // One "=" leaves two unused bits, two leave four; canonical text has them 0.
    if (bits != 0)
        return std::nullopt;
    return out;
}

SHA256Digest sha256(std::span<const unsigned char> bytes) {
    ensureSodium();
    SHA256Digest d{};
    crypto_hash_sha256(d.data(), bytes.data(), bytes.size());
    return d;
}

std::string hex(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

Ed25519PublicKey publicKey(const Ed25519Seed& seed) {
    ensureSodium();
    Ed25519PublicKey pk{};
    unsigned char sk[crypto_sign_ed25519_SECRETKEYBYTES];
    crypto_sign_ed25519_seed_keypair(pk.data(), sk, seed.data());
    // The expanded secret key contains the seed, so it is wiped before the stack frame is given
    // up. sodium_memzero is used because a plain memset here could be optimised away.
    sodium_memzero(sk, sizeof sk);
    return pk;
}

std::array<unsigned char, 64> signDetached(std::span<const unsigned char> message,
                                           const Ed25519Seed& seed) {
    ensureSodium();
    unsigned char pk[crypto_sign_ed25519_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_ed25519_SECRETKEYBYTES];
    crypto_sign_ed25519_seed_keypair(pk, sk, seed.data());
    std::array<unsigned char, 64> sig{};
    const int rc =
        crypto_sign_ed25519_detached(sig.data(), nullptr, message.data(), message.size(), sk);
    // Wiped before rc is looked at, so the throwing path clears it as well.
    sodium_memzero(sk, sizeof sk);
    if (rc != 0)
        throw std::runtime_error("Ed25519 signing failed");
    return sig;
}

bool verifyDetached(std::span<const unsigned char> signature,
                    std::span<const unsigned char> message,
                    std::span<const unsigned char> publicKey) {
    ensureSodium();
    // libsodium takes bare pointers and reads 64 and 32 bytes from them, so the lengths must be
    // checked before the call.
    if (signature.size() != crypto_sign_ed25519_BYTES ||
        publicKey.size() != crypto_sign_ed25519_PUBLICKEYBYTES)
        return false;
    return crypto_sign_ed25519_verify_detached(signature.data(), message.data(), message.size(),
                                               publicKey.data()) == 0;
}

} // namespace markcrypto

namespace {

// A key file, not a document: a FIFO or device in its place is neither waited
// on nor read to its end.
std::optional<std::string> readSmallFile(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    const auto file = AppFolders::readSmallFile(QString::fromStdString(path), 64 * 1024);
    // Whatever stopped the read, callers see the same nullopt.
    if (file.outcome != AppFolders::SmallFileRead::Outcome::read)
        return std::nullopt;
    return file.bytes.toStdString();
}

// The result is a view into the caller's text and must not outlive it. Removing "\r" lets files
// with CRLF line ends work.
std::string_view trimmedAscii(std::string_view s) {
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && ws(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && ws(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<Ed25519Seed> seedFrom(std::string_view text) {
    auto raw = markcrypto::decodeBase64(trimmedAscii(text));
    // The length must be settled before the copy, since the seed array has room for exactly 32
    // bytes.
    if (!raw || raw->size() != 32)
        return std::nullopt;
    Ed25519Seed seed{};
    std::copy(raw->begin(), raw->end(), seed.begin());
    sodium_memzero(raw->data(), raw->size());
    return seed;
}

// A private key read from a file: its seed, or what stopped it.
struct SeedRead {
    std::optional<Ed25519Seed> seed;
    MarkKeys::PdfKeyState state = MarkKeys::PdfKeyState::noKey;
    std::string file;
};

// noKey with an empty file means no path was configured; noKey with a file name means that file
// could not be read. unreadable means that text was read but did not decode to a 32-byte seed.
// ready says nothing yet about the published key, which statusOf compares.
SeedRead readSeed(const std::string& path) {
    SeedRead r;
    if (path.empty())
        return r;
    r.file = path;
    const auto text = readSmallFile(path);
    if (!text)
        return r;
    r.seed = seedFrom(*text);
    r.state = r.seed ? MarkKeys::PdfKeyState::ready : MarkKeys::PdfKeyState::unreadable;
    return r;
}

// Looks at the read bits of group and others: mode 0640 counts as exposed, 0600 does not.
bool readableByOthers(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

// One complete result of load, cached as a unit. reportSeed carries no state beside it, so the
// reason for a missing report key is not kept.
struct Loaded {
    SeedRead pdfSeed;
    std::map<std::int64_t, std::string> pdfPublished;
    std::vector<std::string> reportPublished;
    std::uint32_t watermark = 0;
    std::optional<Ed25519Seed> reportSeed;
};

// One line of a published keys file; false when it is none.
bool readPublished(std::string_view line, Loaded& l) {
    std::istringstream fields{std::string(line)};
    std::string role, versionText, key, extra;
    // Exactly three fields, a role, a version and a key; a fourth makes the line invalid. The key
    // text is stored as it stands and is not decoded here.
    if (!(fields >> role >> versionText >> key) || (fields >> extra))
        return false;
    std::int64_t version = 0;
    const auto [p, ec] =
        std::from_chars(versionText.data(), versionText.data() + versionText.size(), version);
    // from_chars stops at the first non-digit, so the end is compared too; otherwise "1x" would
    // pass as version 1.
    if (ec != std::errc() || p != versionText.data() + versionText.size())
        return false;
    // A later line for the same PDF version replaces the earlier one, which lets the user's file
    // override a packaged key. Report keys have no such slot: they accumulate, and their version
    // is checked but not stored.
    if (role == "pdf-statement")
        l.pdfPublished.insert_or_assign(version, key);
    else if (role == "detector-report")
        l.reportPublished.push_back(key);
    else
        return false;
    return true;
}

// f gets a trimmed view into a buffer that the next line overwrites, so it must copy what it wants
// to keep. Blank lines and lines starting with "#" are skipped.
template <typename F>
void eachLine(const std::string& text, F&& f) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto t = trimmedAscii(line);
        if (!t.empty() && t.front() != '#')
            f(t);
    }
}

// The user's mark-keys file over what packaging configured.
void applyUserKeys(const std::string& path, Loaded& l) {
    const auto text = path.empty() ? std::nullopt : readSmallFile(path);
    if (!text)
        return;
    // Applies to the two private keys below; published keys and the watermark key are taken from
    // the file either way.
    const bool exposed = readableByOthers(path);
    // Set means the name occurred, even without a value, and a repeated name keeps its last value.
    // Both are acted on after the loop, once the last value is known.
    std::optional<std::string> pdfSeedText;
    std::optional<std::string> reportSeedText;
    eachLine(*text, [&](std::string_view t) {
        // For "watermark-key  0x2A" the name ends at the first blank and trimming leaves "0x2A",
        // which parses to 42. Without a blank the whole line is the name and the value is empty.
        const auto space = t.find_first_of(" \t");
        const std::string_view name = t.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view() : trimmedAscii(t.substr(space));
        if (name == "pdf-signing-key")
            pdfSeedText = std::string(value);
        else if (name == "report-signing-key")
            reportSeedText = std::string(value);
        else if (name == "watermark-key") {
            // A value that does not parse leaves the earlier watermark key in force.
            if (const auto key = MarkKeys::parseWatermarkKey(value))
                l.watermark = *key;
        } else
            readPublished(t, l);
    });
    if (pdfSeedText) {
        // The user's key replaces the packager's, also when it cannot be used.
        l.pdfSeed = {};
        l.pdfSeed.file = path;
        if (exposed)
            l.pdfSeed.state = MarkKeys::PdfKeyState::readableByOthers;
        else if ((l.pdfSeed.seed = seedFrom(*pdfSeedText)))
            l.pdfSeed.state = MarkKeys::PdfKeyState::ready;
        else
            l.pdfSeed.state = MarkKeys::PdfKeyState::unreadable;
        sodium_memzero(pdfSeedText->data(), pdfSeedText->size());
    }
    if (reportSeedText) {
        // As with the PDF key, a user key that is exposed or does not decode still removes the
        // packaged one, leaving no report key.
        l.reportSeed = exposed ? std::nullopt : seedFrom(*reportSeedText);
        sodium_memzero(reportSeedText->data(), reportSeedText->size());
    }
}

// Later steps override earlier ones: the watermark key starts from the build's value, then comes
// the configured file, then the user's. applyUserKeys has to stay last for the user's choices to
// win.
Loaded load(const MarkKeys::Files& f) {
    Loaded l;
    l.pdfSeed = readSeed(f.pdfSigningKey);
    l.reportSeed = readSeed(f.reportKey).seed;
    if (const auto text = readSmallFile(f.publishedKeys))
        eachLine(*text, [&](std::string_view t) { readPublished(t, l); });
    l.watermark = MarkKeys::buildWatermarkKey();
    if (const auto text = readSmallFile(f.watermarkKey))
        if (const auto key = MarkKeys::parseWatermarkKey(*text))
            l.watermark = *key;
    applyUserKeys(f.userKeys, l);
    return l;
}

// The mutex guards both files and loaded. An empty loaded means that the files must be read before
// the next lookup.
struct State {
    std::mutex mutex;
    MarkKeys::Files files = MarkKeys::buildFiles();
    std::optional<Loaded> loaded;
};

// Created on first call, so code running during static initialisation elsewhere can already use
// it.
State& state() {
    static State s;
    return s;
}

// f runs with the mutex held, so it must not call files, setFiles or another getter built on this
// function: std::mutex is not recursive and the thread would block on itself. The auto return type
// makes the result a copy, not a reference into the cache. If load throws, loaded stays empty and
// the next call tries again.
template <typename F>
auto withLoaded(F&& f) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.loaded)
        s.loaded = load(s.files);
    return f(*s.loaded);
}

MarkKeys::PdfKeyStatus statusOf(const Loaded& l, std::int64_t version) {
    using State = MarkKeys::PdfKeyState;
    // Without a seed, the state found while loading is passed on as the reason.
    if (!l.pdfSeed.seed)
        return {l.pdfSeed.state, l.pdfSeed.file};
    const auto published = l.pdfPublished.find(version);
    if (published == l.pdfPublished.end())
        return {State::notPublished, l.pdfSeed.file};
    const auto expected = markcrypto::decodeBase64(published->second);
    const Ed25519PublicKey actual = markcrypto::publicKey(*l.pdfSeed.seed);
    // A published key that does not decode counts as a mismatch. The sizes are compared first
    // because std::equal walks the length of expected and would otherwise run past actual.
    if (!expected || expected->size() != actual.size() ||
        !std::equal(expected->begin(), expected->end(), actual.begin()))
        return {State::mismatch, l.pdfSeed.file};
    return {State::ready, l.pdfSeed.file};
}

} // namespace

// Accepts decimal, or hexadecimal after 0x, with blanks around it: "0x1F" gives 31. The prefix is
// removed by hand because from_chars does not accept it. A sign, trailing characters, a bare "0x"
// or a value such as 4294967296, one past 32 bits, gives nullopt.
std::optional<std::uint32_t> MarkKeys::parseWatermarkKey(std::string_view text) {
    std::string_view digits = trimmedAscii(text);
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint32_t key = 0;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), key, base);
    if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size())
        return std::nullopt;
    return key;
}

std::uint32_t MarkKeys::buildWatermarkKey() {
    // The configuration checks the value; a build that got past it with a bad
    // one must not run unmarked.
    static const std::uint32_t key = [] {
        const auto parsed = parseWatermarkKey(KR_WATERMARK_KEY);
        if (!parsed)
            throw std::logic_error("KR_WATERMARK_KEY is not a 32-bit key");
        return *parsed;
    }();
    return key;
}

std::string MarkKeys::userKeysPath() {
    return (AppFolders::configHome() + QStringLiteral("/KestrelRoom/MarkKeys.conf")).toStdString();
}

MarkKeys::Files MarkKeys::buildFiles() {
    // The initialisers are positional, so they must follow the order of the members in Files.
    return {
        KR_PDF_SIGNING_KEY_FILE, KR_PUBLISHED_KEYS_FILE, {}, KR_REPORT_KEY_FILE, userKeysPath()};
}

MarkKeys::Files MarkKeys::files() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.files;
}

void MarkKeys::setFiles(const Files& files) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.files = files;
    // Nothing is read here; the next lookup loads from the new paths.
    s.loaded.reset();
}

MarkKeys::PdfKeyStatus MarkKeys::pdfSigningKeyStatus(std::int64_t version) {
    return withLoaded([version](const Loaded& l) { return statusOf(l, version); });
}

std::optional<MarkKeys::SigningKey> MarkKeys::pdfSigningKey(std::int64_t version) {
    return withLoaded([version](const Loaded& l) -> std::optional<SigningKey> {
        // Status check and key copy happen under one lock, so a setFiles on another thread cannot
        // swap the key between them.
        if (statusOf(l, version).state != PdfKeyState::ready)
            return std::nullopt;
        return SigningKey{*l.pdfSeed.seed, markcrypto::publicKey(*l.pdfSeed.seed)};
    });
}

std::map<std::int64_t, std::string> MarkKeys::pdfPublishedKeys() {
    return withLoaded([](const Loaded& l) { return l.pdfPublished; });
}

std::vector<std::string> MarkKeys::reportPublishedKeys() {
    return withLoaded([](const Loaded& l) { return l.reportPublished; });
}

std::uint32_t MarkKeys::watermarkKey() {
    return withLoaded([](const Loaded& l) { return l.watermark; });
}

// nullopt does not say why: no file, an undecodable key and an exposed user file look alike.
std::optional<Ed25519Seed> MarkKeys::reportSigningKey() {
    return withLoaded([](const Loaded& l) { return l.reportSeed; });
}

} // namespace kr
