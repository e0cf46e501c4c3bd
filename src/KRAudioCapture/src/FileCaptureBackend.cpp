#include "KRAudioCapture/FileCaptureBackend.h"

#include "AudioFileDecoder.h"
#include "KRAudioCapture/AudioFormatConverter.h"
#include "KRAudioCapture/ImportShortfall.h"

#include <KRCore/Futures.h>
#include <algorithm>
#include <cmath>

namespace kr {

namespace {

void readFile(std::stop_token stop, AudioChunkStream stream, QString path, uint32_t blockFrames,
              std::shared_ptr<ReadAhead> gate) {
    std::exception_ptr ending;
    try {
        AudioFormatConverter converter;
        detail::AudioFileDecoder decoder(path);
        const AudioFormat format = decoder.processingFormat();
        // Fractional output frames owed by blocks replaced with silence, so that
        // the replacements add up to the blocks' exact duration.
        double silenceCarry = 0;
        int64_t handedSamples = 0;
        bool reachedEnd = false;

        auto hand = [&](std::vector<float> samples) {
            if (samples.empty())
                return true;
            if (gate)
                gate->reserve(int64_t(samples.size()), stop);
            if (stop.stop_requested())
                return false;
            handedSamples += int64_t(samples.size());
            stream.yield(AudioChunk(std::move(samples)));
            return !stop.stop_requested();
        };

        while (!stop.stop_requested()) {
            auto block = PCMBuffer::make(format, blockFrames);
            if (!block)
                break;
            const uint32_t frames = decoder.read(*block);
            if (frames == 0) {
                // The resampler holds the last few milliseconds back until it
                // is told that the input has ended.
                reachedEnd = hand(converter.flush());
                break;
            }
            std::vector<float> samples;
            try {
                samples = converter.convertToSamples(*block);
            } catch (const AudioFormatConverter::ConversionError&) {
                // Silence of the block's length keeps later audio at its time.
                silenceCarry += AudioFormatConverter::outputFramesFor(frames, format.sampleRate);
                const double whole = std::floor(silenceCarry);
                silenceCarry -= whole;
                samples.assign(size_t(whole), 0.f);
            }
            if (!hand(std::move(samples)))
                break;
        }
        // Only a run that read to the end (of the file, or to a read error)
        // says how much came through; a stopped one was cut short on purpose.
        if (reachedEnd) {
            if (auto shortfall =
                    ImportShortfall::judge(double(handedSamples) / AudioFormatConverter::sampleRate,
                                           decoder.statedSeconds(), decoder.skippedPackets(),
                                           decoder.skippedSeconds(), decoder.readError()))
                ending = std::make_exception_ptr(std::move(*shortfall));
        }
    } catch (const AudioFileError&) {
        ending = std::current_exception();
    } catch (const AudioFormatConverter::ConversionError&) {
        ending = std::current_exception();
    }
    if (ending)
        stream.finish(ending);
    else
        stream.finish();
}

} // namespace

FileCaptureBackend::FileCaptureBackend(QString filePath, uint32_t blockFrames,
                                       std::shared_ptr<ReadAhead> readAhead)
    : filePath_(std::move(filePath)), blockFrames_(std::max<uint32_t>(blockFrames, 1)),
      readAhead_(std::move(readAhead)) {}

FileCaptureBackend::~FileCaptureBackend() {
    std::vector<std::shared_ptr<Reader>> readers;
    {
        std::lock_guard lock(mutex_);
        readers.swap(readers_);
        if (continuation_)
            continuation_->finish();
    }
    for (auto& r : readers) {
        r->stop.request_stop();
        if (r->thread.joinable())
            r->thread.join();
    }
}

QFuture<AudioChunkStream> FileCaptureBackend::start() {
    try {
        // Opened only to fail early with the reason; the reader opens its own.
        detail::AudioFileDecoder probe(filePath_);
    } catch (const AudioFileError&) {
        return failedFuture<AudioChunkStream>(std::current_exception());
    }
    AudioChunkStream stream;
    auto reader = std::make_shared<Reader>();
    {
        std::lock_guard lock(mutex_);
        continuation_ = stream;
        reader_ = reader;
        readers_.push_back(reader);
    }
    reader->thread = std::thread(readFile, reader->stop.get_token(), stream, filePath_,
                                 blockFrames_, readAhead_);
    return readyFuture(stream);
}

QFuture<void> FileCaptureBackend::pause() {
    return readyFuture();
}

QFuture<void> FileCaptureBackend::resume() {
    return readyFuture();
}

QFuture<void> FileCaptureBackend::stop() {
    std::lock_guard lock(mutex_);
    if (reader_) {
        reader_->stop.request_stop();
        reader_.reset();
    }
    if (continuation_)
        continuation_->finish();
    return readyFuture();
}

} // namespace kr
