/*
 * Finds an audio file's length in seconds. Only regular files are examined; the WAV header is
 * asked first, and libav probes the container when that yields nothing, including for a WAV file
 * that holds no frame.
 */
#include "KRAudioCapture/AudioFileDuration.h"

#include "KRAudioCapture/WAVFile.h"

#include <QFile>
#include <cmath>
#include <mutex>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

namespace kr {

namespace {

// Closes the context on every return path; closing is harmless when opening failed and left the
// pointer null.
struct FormatContext {
    AVFormatContext* context = nullptr;
    ~FormatContext() { avformat_close_input(&context); }
};

std::optional<double> containerDuration(const QString& path) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    FormatContext f;
    if (avformat_open_input(&f.context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    if (avformat_find_stream_info(f.context, nullptr) < 0)
        return std::nullopt;
    const int index = av_find_best_stream(f.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    const AVStream* stream = f.context->streams[index];
    const int rate = stream->codecpar->sample_rate;
    if (rate <= 0)
        return std::nullopt;
    double seconds = 0;
    // Prefers the chosen stream's duration over the container's, which may span other streams.
    // With neither, the length stays 0 and is rejected below.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds = double(stream->duration) * av_q2d(stream->time_base);
    else if (f.context->duration != AV_NOPTS_VALUE && f.context->duration > 0)
        seconds = double(f.context->duration) / AV_TIME_BASE;
    // Whole frames at the stream's own rate, as a frame count over the rate.
    const double frames = std::floor(seconds * rate + 0.5);
    // Written as a negation so that NaN fails too. A length of 1.00001 seconds at 44,100 Hz rounds
    // to 44,100 frames and returns exactly 1.
    if (!(frames >= 1))
        return std::nullopt;
    return frames / rate;
}

} // namespace

std::optional<double> audioFileDuration(const QString& path) {
    // A pipe or a device would make the container probe wait for data forever.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (auto wav = WAVFileInfo::duration(path))
        return wav;
    return containerDuration(path);
}

} // namespace kr
