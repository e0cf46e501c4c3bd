/*
 * Decodes an audio file with libav, reading it through callbacks on a file descriptor opened here.
 * The constructor opens and probes the file, picks one audio stream and fixes the output format
 * for the decoder's whole life. After that read() asks fill() for frames, and fill() repeats
 * step(), which moves data from packet to codec to converter and into a fifo with one float vector
 * per channel. An AudioFileError raised while decoding does not leave read(): fill() keeps it,
 * then lets the codec and converter give out what they hold. AudioFileError::detail() also lives
 * here, because it needs libav to put decoder codes into words.
 */
#include "AudioFileDecoder.h"

#include "WAVLayout.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace kr::detail {

namespace {

// A byte offset, with a negative value turning the fault off. It is atomic because every decoder
// in the process reads it, on whatever thread that decoder runs.
std::atomic<int64_t> g_readFaultAt{-1};

// Consecutive undecodable packets after which the stream is taken as unreadable
// rather than as a few damaged packets.
constexpr int maxConsecutiveBadPackets = 64;

// The state behind the two I/O callbacks. The AVIOContext keeps a raw pointer to it, so it must
// stay at one address; it sits in the heap-allocated Impl for that reason.
struct Input {
    int fd = -1;
    // Follows the descriptor's own offset through reads and seeks, and serves only to tell when
    // the test fault is reached.
    int64_t position = 0;
};

// Read callback for libav: returns the bytes read or a negative AVERROR code. One call may return
// fewer bytes than asked for.
int readPacket(void* opaque, uint8_t* buf, int size) {
    auto* in = static_cast<Input*>(opaque);
    const int64_t fault = g_readFaultAt.load();
    if (fault >= 0) {
        if (in->position >= fault)
            return AVERROR(EIO);
        // Shortens the read so that it stops exactly at the fault. With a fault at 100 and the
        // position at 96, a request for 64 bytes reads 4, and the following call fails with EIO.
        size = int(std::min<int64_t>(size, fault - in->position));
    }
    for (;;) {
        const ssize_t n = ::read(in->fd, buf, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        // The callback must report the end as AVERROR_EOF; a count of 0 is not libav's sign for
        // it.
        if (n == 0)
            return AVERROR_EOF;
        in->position += n;
        return int(n);
    }
}

int64_t seekInput(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<Input*>(opaque);
    // A size query, not a seek: it answers from fstat and leaves the offset where it was.
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(in->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is a libav hint that lseek does not know, so it is masked out of whence.
    const off_t at = ::lseek(in->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    if (at < 0)
        return AVERROR(errno);
    in->position = at;
    return at;
}

} // namespace

// Takes effect at the next read callback, in decoders that are already open as well.
void setImportReadFaultForTesting(int64_t byteOffset) {
    g_readFaultAt = byteOffset;
}

// Owns every libav object and the descriptor. It is complete before the constructor body of
// AudioFileDecoder starts filling it, so its destructor also cleans up after a constructor that
// throws halfway.
struct AudioFileDecoder::Impl {
    QString path;
    Input input;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    // The input format the current converter was built for; takeFrame() compares each frame with
    // it.
    AVChannelLayout swrInLayout{};
    int swrInFormat = -1;
    int swrInRate = -1;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    // Set once by the constructor. Later changes in the stream are converted to this format, so
    // callers see a single format throughout.
    AudioFormat out;
    AVChannelLayout outLayout{};
    std::vector<std::vector<float>> fifo; // per channel
    // Frames at the front of each fifo channel that read() has already handed out.
    size_t fifoStart = 0;
    // No more packets will be read, though the codec and converter may still hold audio. Once
    // `drained` is set too, only the fifo is left.
    bool inputEnded = false;
    bool drained = false;
    // Length of the current run of failures, reset by each decoded frame, while skippedPackets is
    // the running total.
    int badPackets = 0;
    int64_t skippedPackets = 0;
    double skippedSeconds = 0;
    std::optional<double> statedSeconds;
    std::optional<AudioFileError> readError;

    ~Impl() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        // A custom AVIOContext is not freed with the format context. Its buffer is taken from
        // io->buffer because libav may have replaced the one it was given.
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        av_channel_layout_uninit(&swrInLayout);
        av_channel_layout_uninit(&outLayout);
        if (input.fd >= 0)
            ::close(input.fd);
    }

    [[noreturn]] void fail(AudioFileError::Reason r, int code) const {
        throw AudioFileError(r, code, path);
    }

    // Channel 0 speaks for all, since every channel is kept at the same length.
    size_t buffered() const { return fifo.empty() ? 0 : fifo[0].size() - fifoStart; }

    // Converts `count` input frames onto the end of the fifo. A null `in` with count 0 makes the
    // converter give out the samples it has held back.
    void appendConverted(const uint8_t** in, int count) {
        // An upper bound, so the fifo is first grown by this much and then cut back to what really
        // came out.
        const int capacity = swr_get_out_samples(swr, count);
        if (capacity <= 0)
            return;
        std::vector<uint8_t*> planes(out.channelCount);
        const size_t base = fifo[0].size();
        for (uint32_t c = 0; c < out.channelCount; ++c) {
            fifo[c].resize(base + size_t(capacity));
            planes[c] = reinterpret_cast<uint8_t*>(fifo[c].data() + base);
        }
        const int got = swr_convert(swr, planes.data(), capacity, in, count);
        // The cut comes before the error check, so that the unwritten space is gone and the
        // channels are still equally long when fail() throws.
        const size_t kept = base + size_t(std::max(got, 0));
        for (auto& ch : fifo)
            ch.resize(kept);
        if (got < 0)
            fail(AudioFileError::Reason::readFailed, got);
    }

    // Converts a decoded frame into the planar float fifo; the converter is
    // rebuilt when the decoder's output format changes mid-stream.
    void takeFrame() {
        if (frame->nb_samples <= 0)
            return;
        if (!swr || frame->format != swrInFormat || frame->sample_rate != swrInRate ||
            av_channel_layout_compare(&frame->ch_layout, &swrInLayout) != 0) {
            if (swr) {
                // These samples precede the new frame in time, so they must enter the fifo before
                // the converter is replaced.
                appendConverted(nullptr, 0); // what the old converter still holds
                swr_free(&swr);
            }
            av_channel_layout_uninit(&swrInLayout);
            if (av_channel_layout_copy(&swrInLayout, &frame->ch_layout) < 0)
                fail(AudioFileError::Reason::readFailed, AVERROR(ENOMEM));
            swrInFormat = frame->format;
            swrInRate = frame->sample_rate;
            // The output side is the same for every converter, which lets audio from before and
            // after a format change share one fifo.
            const int r = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLTP,
                                              int(out.sampleRate), &swrInLayout,
                                              AVSampleFormat(swrInFormat), swrInRate, 0, nullptr);
            if (r < 0 || swr_init(swr) < 0)
                fail(AudioFileError::Reason::unsupportedCodec, r);
        }
        appendConverted(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    }

    // Empties the codec of finished frames. EAGAIN means it wants another packet, AVERROR_EOF that
    // it has been fully drained.
    void receiveFrames() {
        for (;;) {
            const int r = avcodec_receive_frame(codec, frame);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            if (r < 0) {
                // The failure cannot be tied to a packet's length here, so it adds to the count
                // but not to the skipped seconds.
                noteBadPacket(r, 0);
                return;
            }
            badPackets = 0;
            takeFrame();
            av_frame_unref(frame);
        }
    }

    // Counts a failure and gives up on the 65th in a row. A packet of 1152 ticks with a time base
    // of 1/44100 adds about 0.026 seconds.
    void noteBadPacket(int code, int64_t duration) {
        ++skippedPackets;
        if (duration > 0)
            skippedSeconds += double(duration) * av_q2d(format->streams[streamIndex]->time_base);
        if (++badPackets > maxConsecutiveBadPackets)
            fail(AudioFileError::Reason::readFailed, code);
    }

    // Decodes until at least `want` frames wait or the stream has ended. A
    // failure to read ends the input early: the frames the codec and the
    // converter still hold come out first, and the error is kept.
    void fill(size_t want) {
        // Leaves with fewer than `want` frames only when the stream is drained, so a short result
        // from read() means the end.
        while (buffered() < want && !drained) {
            try {
                step();
            } catch (const AudioFileError& e) {
                // A failed drain has already set `drained`.
                if (!readError)
                    readError = e;
                // Sends the next step() to the drain branch instead of back to the failed read. An
                // error during that drain does not replace the one kept first.
                inputEnded = true;
            }
        }
    }

    // Does one unit of work: takes in at most one packet, or performs the final drain. It may add
    // nothing to the fifo, so fill() calls it in a loop.
    void step() {
        if (inputEnded) {
            // Set before the work below, which can throw; otherwise fill() would catch the error
            // and come back to this branch without end.
            drained = true;
            // A null packet tells the codec that the input is over and that it should release its
            // delayed frames.
            avcodec_send_packet(codec, nullptr);
            receiveFrames();
            // The converter comes last, because the codec's final frames have just passed through
            // it.
            if (swr)
                appendConverted(nullptr, 0);
            return;
        }
        const int r = av_read_frame(format, packet);
        if (r == AVERROR_EOF || (r < 0 && avio_feof(format->pb) && format->pb->error == 0)) {
            inputEnded = true;
            // A demuxer can report a plain end after a failed read. The error stored in the I/O
            // context tells a broken read from a real end.
            if (format->pb && format->pb->error < 0 && format->pb->error != AVERROR_EOF)
                fail(AudioFileError::Reason::readFailed, format->pb->error);
            return;
        }
        if (r < 0)
            fail(AudioFileError::Reason::readFailed, r);
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet);
            return;
        }
        int s = avcodec_send_packet(codec, packet);
        // The codec takes no input until its waiting frames are fetched, so the same packet is
        // offered again after that.
        while (s == AVERROR(EAGAIN)) {
            receiveFrames();
            s = avcodec_send_packet(codec, packet);
        }
        // Copied first, because av_packet_unref() resets the packet's fields.
        const int64_t duration = packet->duration;
        av_packet_unref(packet);
        if (s < 0)
            noteBadPacket(s, duration); // a damaged packet is skipped
        receiveFrames();
    }

    // What the file says its length is, apart from estimates.
    void readStatedLength() {
        const AVStream* st = format->streams[streamIndex];
        // The stream's own duration is preferred, counted in its time base; the container's, in
        // units of AV_TIME_BASE, is the fallback.
        if (format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
            if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
                statedSeconds = double(st->duration) * av_q2d(st->time_base);
            else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
                statedSeconds = double(format->duration) / AV_TIME_BASE;
            return;
        }
        // The WAV reader ignores a data size that runs past the end of the file
        // and falls back on the file's length; the header's own claim is what
        // tells a cut-off recording.
        const int blockAlign = st->codecpar->block_align;
        // Whole blocks over the rate: 32,001 declared bytes with 2-byte blocks at 16,000 Hz give
        // 16,000 frames, or 1 second.
        if (std::strcmp(format->iformat->name, "wav") == 0 && blockAlign > 0 &&
            st->codecpar->sample_rate > 0) {
            if (const auto bytes = declaredWAVDataBytes(input.fd))
                statedSeconds =
                    double(*bytes / uint64_t(blockAlign)) / double(st->codecpar->sample_rate);
        }
    }
};

} // namespace kr::detail

namespace kr {

QString AudioFileError::detail() const {
    if (code_ == 0)
        return {};
    // The WAV code reports errno values, the decoder its own (negative) codes.
    if (code_ > 0)
        return QString::fromLocal8Bit(std::strerror(code_));
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // A nonzero result means libav has no description for the code, and its generic text is
    // dropped.
    if (av_strerror(code_, text, sizeof text) != 0)
        return {};
    return QString::fromLocal8Bit(text);
}

} // namespace kr

namespace kr::detail {

// Each step relies on the ones before it, and each failure throws through fail() with the reason
// that fits its stage.
AudioFileDecoder::AudioFileDecoder(const QString& path) : d_(std::make_unique<Impl>()) {
    using R = AudioFileError::Reason;
    // The application writes no log; the libraries' own chatter about damaged
    // packets would otherwise go to standard error.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    Impl& d = *d_;
    d.path = path;
    // Opened without waiting: a named pipe without a writer would otherwise hold
    // open() (and whoever waits for this import) for ever. The file's type is
    // then taken from the descriptor itself, after links were followed.
    d.input.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (d.input.fd < 0)
        d.fail(R::cannotOpen, errno);
    struct stat st {};
    if (::fstat(d.input.fd, &st) != 0)
        d.fail(R::cannotOpen, errno);
    // A directory is reported as a failure to open, apart from pipes, devices and sockets, which
    // get notARegularFile.
    if (S_ISDIR(st.st_mode))
        d.fail(R::cannotOpen, EISDIR);
    if (!S_ISREG(st.st_mode))
        d.fail(R::notARegularFile, 0);
    // Waiting was unwanted only for open(); the reads that follow use an ordinary blocking
    // descriptor.
    const int flags = ::fcntl(d.input.fd, F_GETFL);
    if (flags < 0 || ::fcntl(d.input.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        d.fail(R::cannotOpen, errno);

    constexpr int ioBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    d.io = buffer ? avio_alloc_context(buffer, ioBufferSize, 0, &d.input, readPacket, nullptr,
                                       seekInput)
                  : nullptr;
    if (!d.io) {
        // The buffer belongs to the AVIOContext only once that exists, so here it must be freed by
        // hand.
        av_free(buffer);
        d.fail(R::cannotOpen, AVERROR(ENOMEM));
    }
    d.format = avformat_alloc_context();
    if (!d.format)
        d.fail(R::cannotOpen, AVERROR(ENOMEM));
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure this frees the context and nulls the pointer, so the destructor does not free it
    // twice.
    int r = avformat_open_input(&d.format, nullptr, nullptr, nullptr);
    if (r < 0)
        d.fail(R::notAudio, r);
    r = avformat_find_stream_info(d.format, nullptr);
    if (r < 0)
        d.fail(R::notAudio, r);
    const AVCodec* decoder = nullptr;
    r = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (r == AVERROR_STREAM_NOT_FOUND)
        d.fail(R::noAudioTrack, r);
    if (r < 0 || !decoder)
        d.fail(R::unsupportedCodec, r < 0 ? r : AVERROR_DECODER_NOT_FOUND);
    d.streamIndex = r;
    // Needs streamIndex, and so comes after the stream is chosen.
    d.readStatedLength();
    // Lets the demuxer drop the packets of other streams early; step() still checks each packet's
    // stream.
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        if (int(i) != d.streamIndex)
            d.format->streams[i]->discard = AVDISCARD_ALL;
    }
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec)
        d.fail(R::unsupportedCodec, AVERROR(ENOMEM));
    r = avcodec_parameters_to_context(d.codec, d.format->streams[d.streamIndex]->codecpar);
    if (r < 0 || (r = avcodec_open2(d.codec, decoder, nullptr)) < 0)
        d.fail(R::unsupportedCodec, r);
    // The output format and the number of fifo channels come from these two values, so both must
    // be known before any decoding.
    if (d.codec->sample_rate <= 0 || d.codec->ch_layout.nb_channels <= 0)
        d.fail(R::notAudio, AVERROR_INVALIDDATA);

    if (av_channel_layout_copy(&d.outLayout, &d.codec->ch_layout) < 0)
        d.fail(R::cannotOpen, AVERROR(ENOMEM));
    d.out.sampleRate = d.codec->sample_rate;
    d.out.channelCount = uint32_t(d.codec->ch_layout.nb_channels);
    d.out.sampleFormat = SampleFormat::float32;
    d.out.interleaved = false;
    // An unspecified order means that only the number of channels is known, not which speaker each
    // one feeds.
    d.out.layout = d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ? ChannelLayout::unspecified
                                                                       : ChannelLayout::speakers;
    d.fifo.assign(d.out.channelCount, {});
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        d.fail(R::cannotOpen, AVERROR(ENOMEM));
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
AudioFileDecoder::~AudioFileDecoder() = default;

const AudioFormat& AudioFileDecoder::processingFormat() const {
    return d_->out;
}

// The buffer must be planar float with at least the stream's channels, or floatChannelData()
// yields null for the copy.
uint32_t AudioFileDecoder::read(PCMBuffer& buffer) {
    Impl& d = *d_;
    const size_t want = buffer.frameCapacity();
    d.fill(want);
    const size_t n = std::min(want, d.buffered());
    for (uint32_t c = 0; c < d.out.channelCount && n > 0; ++c)
        std::memcpy(buffer.floatChannelData(c), d.fifo[c].data() + d.fifoStart, n * sizeof(float));
    d.fifoStart += n;
    // Dropping used frames moves the rest, so it waits until more than 65,536 are used and they
    // make up over half the fifo. With 70,000 used of 100,000, the remaining 30,000 move to the
    // front.
    if (d.fifoStart > 1 << 16 && d.fifoStart * 2 > d.fifo[0].size()) {
        for (auto& ch : d.fifo)
            ch.erase(ch.begin(), ch.begin() + ptrdiff_t(d.fifoStart));
        d.fifoStart = 0;
    }
    buffer.setFrameLength(uint32_t(n));
    return uint32_t(n);
}

std::optional<double> AudioFileDecoder::statedSeconds() const {
    return d_->statedSeconds;
}

int64_t AudioFileDecoder::skippedPackets() const {
    return d_->skippedPackets;
}

double AudioFileDecoder::skippedSeconds() const {
    return d_->skippedSeconds;
}

const std::optional<AudioFileError>& AudioFileDecoder::readError() const {
    return d_->readError;
}

} // namespace kr::detail
