/*
 * Writes, measures, reads, repairs and shortens WAV files through POSIX descriptors. WAVWriter
 * starts with a 44-byte header whose sizes are zero, appends 16-bit mono samples, refreshes the
 * sizes as it goes and settles them in finalize(). The readers and the crop find the "fmt " and
 * data chunks through readLayout(), while WAVHeaderRepair walks the chunks itself, because it has
 * to judge a size that may be wrong. Failures are thrown as AudioFileError with the errno of the
 * failed call, so errno must be saved before any clean-up call.
 */
#include "KRAudioCapture/WAVFile.h"

#include "KRAudioCapture/AudioFormatConverter.h"
#include "WAVLayout.h"

#include <KRCore/ProcessingRate.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// The helpers below and the sample buffers copy integers byte for byte, with no swapping.
static_assert(std::endian::native == std::endian::little,
              "the WAV code writes host integers as little-endian bytes");

namespace kr {

// Returns string literals only, so nothing is allocated and the pointer stays valid after the
// exception is gone.
const char* AudioFileError::what() const noexcept {
    switch (reason_) {
    case Reason::cannotOpen:
        return "cannotOpen";
    case Reason::notARegularFile:
        return "notARegularFile";
    case Reason::notAudio:
        return "notAudio";
    case Reason::noAudioTrack:
        return "noAudioTrack";
    case Reason::unsupportedCodec:
        return "unsupportedCodec";
    case Reason::readFailed:
        return "readFailed";
    case Reason::cannotCreate:
        return "cannotCreate";
    case Reason::writeFailed:
        return "writeFailed";
    case Reason::sizeLimitReached:
        return "sizeLimitReached";
    }
    return "AudioFileError";
}

namespace {

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// Copied with memcpy because header fields sit at arbitrary byte offsets, where a direct integer
// access could be misaligned.
void putU32(std::byte* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
void putU16(std::byte* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
uint32_t getU32(const std::byte* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t getU16(const std::byte* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
// The array has five elements because a four-letter literal ends in a null byte; only the four
// letters are compared, so p needs four readable bytes.
bool tagIs(const std::byte* p, const char (&tag)[5]) {
    return std::memcmp(p, tag, 4) == 0;
}

// Writes all bytes at the current position, retrying interrupted and partial
// writes. False with errno set on failure.
bool writeAll(int fd, const void* data, size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Like writeAll, but at a given offset and without moving the descriptor's position, so WAVWriter
// can patch its header and go on appending at the end.
bool pwriteAll(int fd, const void* data, size_t size, off_t at) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        at += n;
        size -= size_t(n);
    }
    return true;
}

// Reads up to size bytes at an offset; the count read (short at the end of the
// file), or -1 with errno set.
ssize_t preadUpTo(int fd, void* data, size_t size, off_t at) {
    auto* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, p + got, size - got, at + off_t(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// Closes the descriptor on every way out of a scope, exceptions included. Code that closes it by
// hand must first set fd to -1, as the crop does.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens path for reading into f and returns its length; only a regular file
// is read. Not blocking: a pipe would otherwise wait for a writer.
uint64_t openRegular(Fd& f, const QString& path) {
    f.fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f.fd < 0)
        throw AudioFileError(AudioFileError::Reason::cannotOpen, errno, path);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        throw AudioFileError(AudioFileError::Reason::readFailed, errno, path);
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that is read afterwards.
    if (!S_ISREG(st.st_mode))
        throw AudioFileError(AudioFileError::Reason::notAudio, 0, path);
    return uint64_t(st.st_size);
}

// Builds the header for 16-bit mono at the processing rate. The RIFF size leaves out its own first
// 8 bytes, so it is 44 - 8 = 36 more than the data: 1000 data bytes give 1036. With no data both
// sizes stay 0, which the readers below take as "not known yet".
std::array<std::byte, 44> canonicalHeader(uint32_t dataBytes) {
    std::array<std::byte, 44> h{};
    std::memcpy(h.data(), "RIFF", 4);
    putU32(h.data() + 4, dataBytes == 0 ? 0 : 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    putU32(h.data() + 16, 16);
    putU16(h.data() + 20, 1);                        // integer PCM
    putU16(h.data() + 22, 1);                        // one channel
    putU32(h.data() + 24, processingSampleRate);     // frames per second
    putU32(h.data() + 28, processingSampleRate * 2); // bytes per second
    putU16(h.data() + 32, 2);                        // bytes per frame
    putU16(h.data() + 34, 16);                       // bits per sample
    std::memcpy(h.data() + 36, "data", 4);
    putU32(h.data() + 40, dataBytes);
    return h;
}

int16_t toInt16(float x) {
    // NaN and infinity are no sound a source makes: silence, not a click at
    // full scale.
    if (!std::isfinite(x))
        return 0;
    // Without the clamp a sample beyond full scale would not fit in 16 bits. 1.5 becomes 32767 and
    // -1 becomes -32767, so -32768 is never written and the scale is symmetric.
    x = std::clamp(x, -1.f, 1.f);
    return int16_t(std::lrint(x * 32767.f));
}

} // namespace

// An existing file at the path is emptied, and a new one is readable by its owner only. The limit
// is rounded down to an even number, as each sample takes two bytes: 101 becomes 100.
WAVWriter::WAVWriter(const QString& path, uint64_t dataByteLimit)
    : path_(path), limit_(std::min(dataByteLimit, maximumDataBytes) & ~uint64_t(1)) {
    fd_ = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw AudioFileError(AudioFileError::Reason::cannotCreate, errno, path);
    const auto header = canonicalHeader(0);
    if (!writeAll(fd_, header.data(), header.size())) {
        // The destructor does not run when a constructor throws, so the descriptor and the useless
        // file are cleaned up here. errno is kept first, since close and unlink may change it.
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        ::unlink(nativePath(path).constData());
        throw AudioFileError(AudioFileError::Reason::cannotCreate, e, path);
    }
}

// An exception leaving a destructor would end the program, so a failure is dropped here. A caller
// who needs to know whether the file was completed calls finalize() first.
WAVWriter::~WAVWriter() {
    try {
        finalize();
    } catch (const AudioFileError&) {
    }
}

// Takes single-channel float buffers only and does not mix channels down. After finalize() a write
// is ignored without an error.
void WAVWriter::write(const PCMBuffer& buffer) {
    if (fd_ < 0)
        return;
    const float* data = buffer.floatChannelData(0);
    if (buffer.format().channelCount != 1 || !data)
        throw AudioFileError(AudioFileError::Reason::writeFailed, EINVAL, path_);
    write(std::span<const float>(data, buffer.frameLength()));
}

void WAVWriter::write(std::span<const float> samples) {
    if (fd_ < 0 || samples.empty())
        return;
    const uint64_t bytes = uint64_t(samples.size()) * 2;
    // dataBytes_ never exceeds limit_, so the subtraction cannot wrap. A block that does not fit
    // is refused whole: with a limit of 100 and 96 bytes written, three samples (6 bytes) throw
    // although two would fit. The writer stays usable.
    if (bytes > limit_ - dataBytes_)
        throw AudioFileError(AudioFileError::Reason::sizeLimitReached, EFBIG, path_);
    scratch_.resize(samples.size());
    std::transform(samples.begin(), samples.end(), scratch_.begin(), toInt16);
    if (!writeAll(fd_, scratch_.data(), bytes)) {
        const int e = errno;
        // Cut back any partial write so the file keeps whole, earlier frames only.
        const off_t keep = off_t(44 + dataBytes_);
        // ftruncate does not move the file position. Without the seek, the next write would start
        // past the new end and leave a gap of zeros.
        if (::ftruncate(fd_, keep) == 0)
            ::lseek(fd_, keep, SEEK_SET);
        throw AudioFileError(AudioFileError::Reason::writeFailed, e, path_);
    }
    dataBytes_ += bytes;
    if (dataBytes_ - declaredBytes_ >= uint64_t(headerRefreshFrames) * 2) {
        // The samples are written either way; a header that could not be
        // brought up to date now is tried again after the next second and
        // finished by finalize().
        std::array<std::byte, 4> riff;
        std::array<std::byte, 4> data;
        putU32(riff.data(), uint32_t(36 + dataBytes_));
        putU32(data.data(), uint32_t(dataBytes_));
        // declaredBytes_ advances only when both sizes are written, which is what brings about the
        // retry. The positional writes leave the append position alone. The readers here go by the
        // data size at byte 40 and do not look at the RIFF size at byte 4.
        if (pwriteAll(fd_, data.data(), 4, 40) && pwriteAll(fd_, riff.data(), 4, 4))
            declaredBytes_ = dataBytes_;
    }
}

void WAVWriter::finalize() {
    if (fd_ < 0)
        return;
    // The descriptor is given up before anything can fail, so a second call, or the destructor
    // after a throw, does nothing and cannot close it twice.
    const int fd = std::exchange(fd_, -1);
    std::array<std::byte, 4> riff;
    std::array<std::byte, 4> data;
    putU32(riff.data(), uint32_t(36 + dataBytes_));
    putU32(data.data(), uint32_t(dataBytes_));
    const bool ok = pwriteAll(fd, riff.data(), 4, 4) && pwriteAll(fd, data.data(), 4, 40);
    const int e = errno;
    // Some write errors are reported only at close, so its result counts as well. If the header
    // write had already failed, that earlier errno is the one reported.
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed)
        throw AudioFileError(AudioFileError::Reason::writeFailed, ok ? errno : e, path_);
}

// ---------------------------------------------------------------------------

namespace {

// Offsets used below in the "fmt " body: 0 format code, 2 channels, 4 frames per second, 12 bytes
// per frame, 14 bits per sample.
struct WAVLayout {
    std::array<std::byte, 16> fmt{}; // the first 16 bytes of the "fmt " body
    std::vector<std::byte> fmtBody;  // the whole "fmt " body
    bool haveFmt = false;
    uint64_t dataOffset = 0; // first byte of the data body
    uint64_t dataSize = 0;   // as declared
    bool haveData = false;
};

// Walks the chunks of an open file for crop: the "fmt " chunk and the data chunk.
WAVLayout readLayout(int fd, uint64_t length, const QString& path) {
    WAVLayout w;
    std::array<std::byte, 12> head;
    const ssize_t n = preadUpTo(fd, head.data(), head.size(), 0);
    if (n < 0)
        throw AudioFileError(AudioFileError::Reason::readFailed, errno, path);
    if (n < 12 || !tagIs(head.data(), "RIFF") || !tagIs(head.data() + 8, "WAVE"))
        throw AudioFileError(AudioFileError::Reason::notAudio, 0, path);
    uint64_t p = 12;
    // Each round moves on by at least 8 bytes, so the walk ends, and 64-bit sums of 32-bit sizes
    // do not wrap. Every break leads to the check after the loop, which throws if either chunk is
    // missing; a data chunk that comes before "fmt " therefore counts as not audio.
    while (p + 8 <= length) {
        std::array<std::byte, 8> ch;
        if (preadUpTo(fd, ch.data(), 8, off_t(p)) != 8)
            break;
        const uint32_t size = getU32(ch.data() + 4);
        if (tagIs(ch.data(), "fmt ") && !w.haveFmt) {
            // The body is read whole, so its size is held to the file's first:
            // a 44-byte file may declare 4 GiB.
            if (size < 16 || size > length - (p + 8))
                break;
            w.fmtBody.resize(size);
            if (preadUpTo(fd, w.fmtBody.data(), size, off_t(p + 8)) != ssize_t(size))
                break;
            std::copy_n(w.fmtBody.begin(), 16, w.fmt.begin());
            w.haveFmt = true;
        } else if (tagIs(ch.data(), "data")) {
            // The declared size is stored unchecked and may be 0 or run past the end of the file.
            // Callers must hold it against the real length.
            w.dataOffset = p + 8;
            w.dataSize = size;
            w.haveData = true;
            break;
        }
        // Chunks start at even offsets, so an odd body is followed by one pad byte: a size of 5
        // moves on by 8 + 5 + 1 = 14.
        p += 8 + uint64_t(size) + (size % 2);
    }
    if (!w.haveFmt || !w.haveData)
        throw AudioFileError(AudioFileError::Reason::notAudio, 0, path);
    return w;
}

} // namespace

// Counts frames from the bytes per frame alone, so the sample format does not matter. An alignment
// of zero is refused because it is the divisor.
WAVFileInfo::Contents WAVFileInfo::read(const QString& path) {
    Fd f;
    const uint64_t length = openRegular(f, path);
    const WAVLayout w = readLayout(f.fd, length, path);
    const uint64_t align = getU16(w.fmt.data() + 12);
    if (align == 0)
        throw AudioFileError(AudioFileError::Reason::notAudio, 0, path);
    Contents c;
    c.sampleRate = getU32(w.fmt.data() + 4);
    const uint64_t present = w.dataOffset > length ? 0 : length - w.dataOffset;
    // A declared size of 0, or one beyond the end, is replaced by what the file holds. In a
    // 1044-byte file with data from byte 44 and 2 bytes per frame, a declared 2000 gives 1000
    // bytes, or 500 frames. A smaller declared size is kept.
    const uint64_t bytes = w.dataSize == 0 || w.dataSize > present ? present : w.dataSize;
    c.frames = bytes / align;
    return c;
}

std::optional<double> WAVFileInfo::duration(const QString& path) {
    Contents c;
    try {
        c = read(path);
    } catch (const std::exception&) {
        // Whatever went wrong reading it (memory included), the file has no
        // length this can tell.
        return std::nullopt;
    }
    // A zero rate would divide by zero, and a file without frames reports no duration rather than
    // 0.
    if (c.sampleRate == 0 || c.frames == 0)
        return std::nullopt;
    return double(c.frames) / double(c.sampleRate);
}

// Returns up to `frames` samples from frame `start`, and fewer or none near the end of the file. A
// negative start or an empty request returns before the file is opened, so a missing file goes
// unnoticed then.
std::vector<float> WAVFrames::read(const QString& path, int64_t start, int64_t frames) {
    std::vector<float> out;
    if (start < 0 || frames <= 0)
        return out;
    Fd f;
    const uint64_t length = openRegular(f, path);
    const WAVLayout w = readLayout(f.fd, length, path);
    // Nothing is converted here: only 16-bit integer mono at the processing rate is accepted.
    if (getU16(w.fmt.data()) != 1 || getU16(w.fmt.data() + 2) != 1 ||
        getU32(w.fmt.data() + 4) != uint32_t(processingSampleRate) ||
        getU16(w.fmt.data() + 14) != 16)
        throw AudioFileError(AudioFileError::Reason::notAudio, 0, path);
    // The declared size lags a file still being written, so the file's own
    // length says what is there.
    std::vector<int16_t> raw(static_cast<size_t>(frames));
    const ssize_t n = preadUpTo(f.fd, raw.data(), raw.size() * sizeof(int16_t),
                                off_t(w.dataOffset + uint64_t(start) * 2));
    if (n < 0)
        throw AudioFileError(AudioFileError::Reason::readFailed, errno, path);
    // The integer division drops an odd last byte, such as half a sample still being written: 5
    // bytes give 2 samples.
    out.resize(size_t(n) / sizeof(int16_t));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(raw[i]) / 32767.f;
    return out;
}

std::optional<uint64_t> detail::declaredWAVDataBytes(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    try {
        const WAVLayout w = readLayout(fd, uint64_t(st.st_size), QString());
        // 0 and 0xFFFFFFFF are what writers that cannot seek back leave.
        if (w.dataSize == 0 || w.dataSize == 0xFFFFFFFFu)
            return std::nullopt;
        // This is the header's word only; it is not compared with the length of the file.
        return w.dataSize;
    } catch (const AudioFileError&) {
        return std::nullopt;
    }
}

// Returns true only when the sizes were rewritten. False means the file is not a WAV file, needs
// no repair or cannot be repaired; failed system calls throw. Only the two size fields are
// touched, so no audio moves and stray bytes at the end stay in the file.
bool WAVHeaderRepair::repair(const QString& path) {
    Fd f;
    f.fd = ::open(nativePath(path).constData(), O_RDWR | O_CLOEXEC);
    if (f.fd < 0)
        throw AudioFileError(AudioFileError::Reason::cannotOpen, errno, path);
    const off_t end = ::lseek(f.fd, 0, SEEK_END);
    if (end < 0)
        throw AudioFileError(AudioFileError::Reason::readFailed, errno, path);
    const uint64_t L = uint64_t(end);

    // Read errors throw here, so a short count in the code below means just that the file ends
    // there.
    auto readAt = [&](void* into, size_t size, uint64_t at) {
        const ssize_t n = preadUpTo(f.fd, into, size, off_t(at));
        if (n < 0)
            throw AudioFileError(AudioFileError::Reason::readFailed, errno, path);
        return size_t(n);
    };

    std::array<std::byte, 12> head;
    if (readAt(head.data(), 12, 0) < 12)
        return false;
    if (!tagIs(head.data(), "RIFF") || !tagIs(head.data() + 8, "WAVE"))
        return false;

    // Whether a whole chunk (an identifier of letters, digits and spaces, and
    // a body within the file) starts at `at`.
    const auto chunkFollows = [&](uint64_t at) {
        std::array<std::byte, 8> ch;
        if (at + 8 > L || readAt(ch.data(), 8, at) < 8)
            return false;
        for (int i = 0; i < 4; ++i) {
            const auto c = char(ch[size_t(i)]);
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == ' '))
                return false;
        }
        return at + 8 + getU32(ch.data() + 4) <= L;
    };

    // A holds the bytes per frame and stays 0 until a "fmt " chunk is met; P is the offset of the
    // current chunk header.
    uint64_t A = 0;
    uint64_t P = 12;
    for (;;) {
        if (P + 8 > L)
            return false;
        // The bytes present after this chunk header. The test above keeps the subtraction from
        // wrapping.
        const uint64_t R = L - (P + 8);
        std::array<std::byte, 8> ch;
        if (readAt(ch.data(), 8, P) < 8)
            return false;
        const uint64_t S = getU32(ch.data() + 4);
        if (tagIs(ch.data(), "fmt ")) {
            if (S < 16)
                return false;
            std::array<std::byte, 16> body;
            if (readAt(body.data(), 16, P + 8) < 16)
                return false;
            A = getU16(body.data() + 12);
            P = P + 8 + S + (S % 2);
        } else if (tagIs(ch.data(), "data")) {
            const uint64_t end = P + 8 + S;
            // A declared size that ends at the end of the file, or at a chunk
            // that follows, is sound. One that ends in the middle of audio is
            // what a writer that brought its header up to date while recording
            // leaves when it dies: the audio after it is counted too.
            if (S != 0 && end <= L && (end == L || chunkFollows(end + (S % 2))))
                return false;
            const uint64_t F = A > 1 ? A : 1;
            // Only whole frames are counted. With the data header at byte 36, a length of 1047 and
            // 2 bytes per frame, R is 1003 and D is 1002.
            const uint64_t D = R - (R % F);
            // Nothing is changed when there is no whole frame, or when only part of a frame lies
            // beyond a declared size that fits in the file.
            if (D == 0 || (S != 0 && end <= L && D <= S))
                return false;
            // The new RIFF size: the file up to the last whole frame is P + 8 + D bytes long, less
            // the 8 that are not counted. In the example above that is 36 + 1002 = 1038. A total
            // beyond 32 bits cannot be declared, so such a file is left untouched.
            const uint64_t Z = P + D;
            if (Z > 0xFFFFFFFFull)
                return false;
            std::array<std::byte, 4> v;
            putU32(v.data(), uint32_t(D));
            if (!pwriteAll(f.fd, v.data(), 4, off_t(P + 4)))
                throw AudioFileError(AudioFileError::Reason::writeFailed, errno, path);
            putU32(v.data(), uint32_t(Z));
            if (!pwriteAll(f.fd, v.data(), 4, 4))
                throw AudioFileError(AudioFileError::Reason::writeFailed, errno, path);
            return true;
        } else {
            P = P + 8 + S + (S % 2);
        }
    }
}

// Keeps the first `seconds` of the file. Zero, negative and NaN lengths, and files already short
// enough, leave it as it is. The original is not written to; it is replaced as a whole by the
// final rename.
void AudioFileCrop::crop(const QString& path, double seconds) {
    if (!(seconds > 0))
        return;
    Fd src;
    src.fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (src.fd < 0)
        throw AudioFileError(AudioFileError::Reason::cannotOpen, errno, path);
    const off_t end = ::lseek(src.fd, 0, SEEK_END);
    if (end < 0)
        throw AudioFileError(AudioFileError::Reason::readFailed, errno, path);
    const WAVLayout w = readLayout(src.fd, uint64_t(end), path);

    const uint32_t rate = getU32(w.fmt.data() + 4);
    if (rate == 0)
        return;
    const uint64_t align = std::max<uint16_t>(getU16(w.fmt.data() + 12), 1);
    // An oversized declared length is capped at the file's end. A declared 0 gives no frames and
    // so no crop, unlike in WAVFileInfo::read, so an unfinished file is left alone until its
    // header is repaired.
    const uint64_t present = std::min<uint64_t>(w.dataSize, uint64_t(end) - w.dataOffset);
    const int64_t frames = int64_t(present / align);
    const double exact = seconds * double(rate);
    // Compared as floating point first, so a huge or infinite length never reaches llround, whose
    // result would not fit.
    if (!(exact < double(frames)))
        return;
    const int64_t N = std::llround(exact);
    // Rounding can reach the full length: at 8000 frames per second, 1.99999 seconds is 15999.92
    // and rounds to 16000, which leaves nothing to cut from 16000 frames.
    if (N >= frames)
        return;

    // The shortened copy is built in a private folder beside the file (same
    // file system), then renamed over it in one step.
    const QFileInfo info(path);
    QByteArray folderTemplate = nativePath(info.absolutePath() + QStringLiteral("/.crop-XXXXXX"));
    // mkdtemp writes the chosen name into the template itself, so the folder's name can be read
    // only after this call.
    if (!::mkdtemp(folderTemplate.data()))
        throw AudioFileError(AudioFileError::Reason::cannotCreate, errno, path);
    const QByteArray folder = folderTemplate;
    const QByteArray temp = folder + '/' + nativePath(info.fileName());
    // Declared before dst, so it runs after dst is closed. The file has to go before its folder,
    // since rmdir removes only empty ones. After a successful rename the unlink finds nothing and
    // only the folder is removed.
    struct Cleanup {
        QByteArray folder, temp;
        ~Cleanup() {
            ::unlink(temp.constData());
            ::rmdir(folder.constData());
        }
    } cleanup{folder, temp};

    Fd dst;
    dst.fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (dst.fd < 0)
        throw AudioFileError(AudioFileError::Reason::cannotCreate, errno, path);
    struct stat st {};
    // The rename puts a new file in place of the old one, which would otherwise end up with mode
    // 0600. A failure here does not stop the crop.
    if (::fstat(src.fd, &st) == 0)
        ::fchmod(dst.fd, st.st_mode & 07777);

    const uint64_t fmtSize = w.fmtBody.size();
    const uint64_t dataBytes = uint64_t(N) * align;
    // Counts "WAVE", both chunk headers, both bodies and their pad bytes. A 16-byte "fmt " body
    // and 1000 data bytes give 4 + 8 + 16 + 8 + 1000 = 1036. Chunks other than these two are not
    // carried over.
    const uint64_t riff = 4 + 8 + fmtSize + (fmtSize % 2) + 8 + dataBytes + (dataBytes % 2);
    std::vector<std::byte> header(12 + 8);
    std::memcpy(header.data(), "RIFF", 4);
    putU32(header.data() + 4, uint32_t(riff));
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    putU32(header.data() + 16, uint32_t(fmtSize));
    // The whole body is copied, not just its first 16 bytes, so the extra fields of extended
    // formats survive.
    header.insert(header.end(), w.fmtBody.begin(), w.fmtBody.end());
    if (fmtSize % 2)
        header.push_back(std::byte{0});
    const std::byte dataHeader[8] = {std::byte('d'), std::byte('a'), std::byte('t'),
                                     std::byte('a')};
    header.insert(header.end(), dataHeader, dataHeader + 8);
    // Fills in the size field, which is the last four bytes of the header built so far.
    putU32(header.data() + header.size() - 4, uint32_t(dataBytes));
    // Reads errno when called, so nothing that may change errno can come between the failed call
    // and this one.
    auto fail = [&](AudioFileError::Reason r) { throw AudioFileError(r, errno, path); };
    if (!writeAll(dst.fd, header.data(), header.size()))
        fail(AudioFileError::Reason::writeFailed);

    constexpr int64_t blockFrames = 16384;
    // A block holds whole frames, so memory use does not grow with the length of the recording.
    std::vector<std::byte> block(size_t(blockFrames * align));
    int64_t copied = 0;
    while (copied < N) {
        const int64_t n = std::min(N - copied, blockFrames);
        const ssize_t got = preadUpTo(src.fd, block.data(), size_t(n * int64_t(align)),
                                      off_t(w.dataOffset + uint64_t(copied) * align));
        if (got < 0)
            fail(AudioFileError::Reason::readFailed);
        if (got != ssize_t(n * int64_t(align))) {
            // A short read sets no errno, so one is supplied for the exception; the file has
            // become shorter since it was measured.
            errno = EIO;
            fail(AudioFileError::Reason::readFailed);
        }
        if (!writeAll(dst.fd, block.data(), size_t(got)))
            fail(AudioFileError::Reason::writeFailed);
        copied += n;
    }
    if (dataBytes % 2) {
        const std::byte pad{0};
        if (!writeAll(dst.fd, &pad, 1))
            fail(AudioFileError::Reason::writeFailed);
    }
    // The data must be on disk before the rename; otherwise a power loss could leave the name
    // pointing at an incomplete file.
    if (::fsync(dst.fd) != 0)
        fail(AudioFileError::Reason::writeFailed);
    // dst.fd is cleared first so that Fd does not close the same number again.
    if (::close(std::exchange(dst.fd, -1)) != 0)
        fail(AudioFileError::Reason::writeFailed);
    // Other programs see either the old file or the complete new one, and one that already has the
    // old file open keeps reading it.
    if (::rename(temp.constData(), nativePath(path).constData()) != 0)
        fail(AudioFileError::Reason::writeFailed);
}

} // namespace kr
