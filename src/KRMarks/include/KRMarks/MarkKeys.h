#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

using Ed25519Seed = std::array<unsigned char, 32>;
using Ed25519PublicKey = std::array<unsigned char, 32>;
using SHA256Digest = std::array<unsigned char, 32>;

// The byte-level primitives the AI marks share. All of them are pure and
// thread-safe; libsodium is initialised on first use.
namespace markcrypto {

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64(std::span<const unsigned char> bytes);
// Strict decoding: no white space or other foreign characters, canonical
// padding bits; anything else gives nothing.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text);

SHA256Digest sha256(std::span<const unsigned char> bytes);
// Lower-case hexadecimal, two digits per byte.
std::string hex(std::span<const unsigned char> bytes);

// The public half of a signing key given by its 32-byte seed.
Ed25519PublicKey publicKey(const Ed25519Seed& seed);
// A detached Ed25519 signature; throws std::runtime_error when signing fails.
std::array<unsigned char, 64> signDetached(std::span<const unsigned char> message,
                                           const Ed25519Seed& seed);
bool verifyDetached(std::span<const unsigned char> signature,
                    std::span<const unsigned char> message,
                    std::span<const unsigned char> publicKey);

} // namespace markcrypto

// Where the keys of the AI marks come from. No private key is built into the
// program. Packaging names the key files and the watermark key (CMake cache
// variables turned into compile definitions); the user's mark-keys file in the
// configuration folder (beside Defaults.json) overrides them entry by entry;
// tests point every file at throw-away ones. Every file is read once, on first
// use, and again only after setFiles().
//
// Formats:
// - signing key files (PDF statement, detector report): the base64 text of a
//   raw 32-byte Ed25519 private key (its seed), surrounding white space ignored;
// - watermark key file: the 32-bit key in decimal, or in hexadecimal after "0x";
// - published keys file: one key per line, "<role> <version> <base64 public key>",
//   role "pdf-statement" or "detector-report"; blank lines and lines starting
//   with "#" are ignored;
// - the user's mark-keys file: lines of the published keys file, and
//   "pdf-signing-key <base64 seed>", "report-signing-key <base64 seed>",
//   "watermark-key <key>". Its private keys count only while the file can be
//   read by its owner alone (mode 600).
class MarkKeys {
public:
    MarkKeys() = delete;

    struct Files {
        std::string pdfSigningKey;
        std::string publishedKeys;
        // Replaces the build's watermark key when it names a readable key.
        std::string watermarkKey;
        std::string reportKey;
        // The user's mark-keys file.
        std::string userKeys;
    };

    // The paths packaging configured (empty: none) and the user's mark-keys
    // file in the configuration folder.
    static Files buildFiles();
    static Files files();
    // Replaces the key files; later calls read the new files.
    static void setFiles(const Files& files);

    // "$XDG_CONFIG_HOME/KestrelRoom/MarkKeys.conf".
    static std::string userKeysPath();
    // The watermark key packaging built in: the project's own value unless
    // the packager chose another.
    static std::uint32_t buildWatermarkKey();
    // A watermark key as written in a file: decimal, or hexadecimal after "0x".
    static std::optional<std::uint32_t> parseWatermarkKey(std::string_view text);

    struct SigningKey {
        Ed25519Seed seed{};
        Ed25519PublicKey publicKey{};
    };

    // Whether PDFs can carry a signed statement of a key version, and if not,
    // why; `file` names the key file concerned (empty when there is none).
    enum class PdfKeyState {
        ready,
        noKey,            // no signing key is configured
        unreadable,       // the key text is not a base64 32-byte Ed25519 seed
        readableByOthers, // the user's key file can be read by group or others
        notPublished,     // no public key of the version is published
        mismatch,         // the key is not the published key's pair
    };
    struct PdfKeyStatus {
        PdfKeyState state = PdfKeyState::noKey;
        std::string file;
        friend bool operator==(const PdfKeyStatus&, const PdfKeyStatus&) = default;
    };
    static PdfKeyStatus pdfSigningKeyStatus(std::int64_t version);

    // The statement signing key, only when it is well formed and its public
    // half equals the published statement key of `version`: a key that could
    // not be verified by anyone is no key.
    static std::optional<SigningKey> pdfSigningKey(std::int64_t version);
    // Published statement keys by version, as base64 text.
    static std::map<std::int64_t, std::string> pdfPublishedKeys();
    // Published detector-report keys, as base64 text, in file order.
    static std::vector<std::string> reportPublishedKeys();
    // The watermark key generation and detection use: the user's, else the
    // one a key file names, else the build's.
    static std::uint32_t watermarkKey();
    // The detector-report signing key of a checking caller.
    static std::optional<Ed25519Seed> reportSigningKey();
};

} // namespace kr
