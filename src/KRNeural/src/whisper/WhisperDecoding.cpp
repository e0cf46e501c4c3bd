/*
 * Transcribes a recording with a Whisper model, window by window. decodeRecording points the
 * source at a window and asks WindowDecoder for an attempt, raising the temperature while
 * needsFallback rejects the result. Each decoding step masks forbidden logits, picks a token and
 * feeds it back to the source. The timestamps among the sampled tokens then cut the window into
 * segments and decide how far seek moves, so the cutting code depends on the token order that
 * applyTimestampRules enforces.
 */
#include "KRNeural/WhisperModel.h"
#include "KRNeural/WhisperRecognizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <zlib.h>

namespace kr::neural {

WhisperLogitSource::~WhisperLogitSource() = default;

namespace {

constexpr float masked = -std::numeric_limits<float>::infinity();
constexpr int framesPerTimestamp = 2; // mel frames per 0.02 s step
constexpr double secondsPerFrame = 0.01;

// Subtracting the largest logit first keeps every exponent at or below 0, so exp cannot overflow.
// Masked entries are skipped because, with everything masked, v - top would be NaN. logits must
// not be empty.
void logSoftmax(const std::vector<float>& logits, std::vector<float>& out) {
    const float top = *std::max_element(logits.begin(), logits.end());
    double sum = 0;
    for (float v : logits)
        if (v != masked)
            sum += std::exp(static_cast<double>(v - top));
    const float logSum = top + static_cast<float>(std::log(sum));
    out.resize(logits.size());
    for (std::size_t i = 0; i < logits.size(); ++i)
        out[i] = logits[i] == masked ? masked : logits[i] - logSum;
}

// Log of the summed probabilities, for log values: two entries of 0 give log 2, about 0.69. An
// empty or fully masked range gives masked.
float logSumExp(const float* v, std::size_t n) {
    float top = masked;
    for (std::size_t i = 0; i < n; ++i)
        top = std::max(top, v[i]);
    if (top == masked)
        return masked;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (v[i] != masked)
            sum += std::exp(static_cast<double>(v[i] - top));
    return top + static_cast<float>(std::log(sum));
}

float logSumExp(const std::vector<float>& v) {
    return logSumExp(v.data(), v.size());
}

// One entry of the log-softmax whose normaliser is `logSum`: decoding needs
// only the sampled token's, not the whole vocabulary's.
float logProb(const std::vector<float>& logits, TokenId id, float logSum) {
    return logits[id] == masked ? masked : logits[id] - logSum;
}

// Outcome of decoding one window at one temperature. needsFallback judges it by the scores, and
// decodeRecording copies most of them into each segment of the window.
struct Attempt {
    std::vector<TokenId> tokens; // sampled, without the prompt and end-of-text
    double temperature = 0;
    double avgLogProb = 0;
    double firstLogProb = 0;
    double noSpeechProb = 0;
    double compressionRatio = 0;
};

// One instance serves the whole recording, so the detected language and the random state carry
// over between windows and retries. It keeps references to the source, tokenizer, special tokens
// and options, which must outlive it.
class WindowDecoder {
public:
    WindowDecoder(WhisperLogitSource& source, const Tokenizer& tokenizer,
                  const WhisperSpecialTokens& specials, const WhisperDecodingOptions& options,
                  std::stop_token stop)
        : language(options.language), source_(source), tokenizer_(tokenizer), s_(specials),
          o_(options), stop_(std::move(stop)), rng_(options.seed) {}

    // Language code of the window, detected on the first attempt when none
    // is known yet.
    std::optional<std::string> language;

    Attempt decode(double temperature) {
        Attempt a;
        a.temperature = temperature;
        source_.resetSequence();
        std::vector<float> logits = source_.feed(s_.startOfTranscript);
        checkSize(logits);
        // Has to be read here, from the logits after start-of-transcript and before suppress masks
        // the no-speech token.
        a.noSpeechProb =
            std::exp(static_cast<double>(logProb(logits, s_.noSpeech, logSumExp(logits))));
        if (!language && o_.detectLanguage) {
            // Uses the same logits and compares only language tokens. Once language is set, later
            // attempts and windows skip the search.
            TokenId best = -1;
            for (const auto& [code, id] : s_.languages)
                if (id < static_cast<TokenId>(logits.size()) &&
                    (best < 0 || logits[id] > logits[best])) {
                    best = id;
                    language = code;
                }
        }
        // The prompt order is language, task, then the no-timestamps marker. Each feed replaces
        // logits, so sampling starts from those of the last token fed.
        if (o_.usePrefillPrompt) {
            if (language)
                if (auto id = s_.languageToken(*language))
                    logits = source_.feed(*id);
            logits = source_.feed(o_.translate ? s_.translate : s_.transcribe);
            if (o_.withoutTimestamps)
                logits = source_.feed(s_.noTimestamps);
        }

        double sum = 0;
        bool first = true;
        while (static_cast<int>(a.tokens.size()) < o_.sampleLength) {
            if (stop_.stop_requested())
                throw WhisperCancelled();
            checkSize(logits);
            suppress(logits, a.tokens);
            // Taken after masking, so log-probabilities are relative to the tokens still allowed.
            // The temperature does not enter, which keeps the scores of different attempts
            // comparable.
            const float logSum = logSumExp(logits);
            const TokenId next = temperature <= 0 ? argmax(logits) : sample(logits, temperature);
            const double lp = logProb(logits, next, logSum);
            if (first) {
                a.firstLogProb = lp;
                first = false;
            }
            sum += lp;
            if (next == s_.endOfText)
                break;
            a.tokens.push_back(next);
            // Leaves before feeding a token whose logits nobody would read.
            if (static_cast<int>(a.tokens.size()) >= o_.sampleLength)
                break;
            logits = source_.feed(next);
        }
        // The extra 1 counts end-of-text, whose log-probability is in sum though it is not in
        // tokens: -0.2, -0.4 and a closing -0.3 give -0.9 / 3 = -0.3. It also avoids dividing by
        // zero when end-of-text comes first.
        a.avgLogProb = sum / static_cast<double>(a.tokens.size() + 1);
        std::vector<TokenId> text;
        for (TokenId t : a.tokens)
            if (t < s_.endOfText)
                text.push_back(t);
        a.compressionRatio = compressionRatio(tokenizer_.decode(text, true));
        return a;
    }

private:
    // suppress indexes logits up to timestampEnd without checks of its own, so every vector must
    // pass here first.
    void checkSize(const std::vector<float>& logits) const {
        if (logits.size() <= static_cast<std::size_t>(s_.timestampEnd))
            throw std::runtime_error("the model's vocabulary does not cover its timestamps");
    }

    void suppress(std::vector<float>& logits, const std::vector<TokenId>& sampled) const {
        // Control tokens (start of transcript, languages, tasks, no-speech)
        // never belong in the text; end-of-text and timestamps do.
        for (TokenId t = s_.endOfText + 1; t < s_.timestampBegin; ++t)
            logits[t] = masked;
        if (!o_.withoutTimestamps)
            applyTimestampRules(logits, sampled, s_);
        else
            std::fill(logits.begin() + s_.timestampBegin, logits.end(), masked);
        // Padding rows past the last token never come out.
        std::fill(logits.begin() + s_.timestampEnd + 1, logits.end(), masked);
    }

    // On a tie the lowest id wins, since max_element returns the first maximum.
    static TokenId argmax(const std::vector<float>& logits) {
        return static_cast<TokenId>(std::max_element(logits.begin(), logits.end()) -
                                    logits.begin());
    }

    // Draws from the topK best logits, with topK raised to at least 1 and capped at the vocabulary
    // size.
    TokenId sample(const std::vector<float>& logits, double temperature) {
        const int k = std::max(1, o_.topK);
        std::vector<TokenId> ids(logits.size());
        std::iota(ids.begin(), ids.end(), 0);
        const auto kth = ids.begin() + std::min<std::ptrdiff_t>(k, std::ssize(ids));
        std::partial_sort(ids.begin(), kth, ids.end(),
                          [&](TokenId x, TokenId y) { return logits[x] > logits[y]; });
        ids.erase(kth, ids.end());
        std::vector<double> weights;
        const double top = logits[ids.front()];
        // Weights are relative to the best logit, which gets 1; at temperature 0.5 a logit lower
        // by 1 gets exp(-2), about 0.14. Masked ids can be among the top k when few tokens are
        // allowed, and weight 0 keeps them from being drawn.
        for (TokenId id : ids)
            weights.push_back(logits[id] == masked ? 0.0
                                                   : std::exp((logits[id] - top) / temperature));
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        return ids[static_cast<std::size_t>(pick(rng_))];
    }

    WhisperLogitSource& source_;
    const Tokenizer& tokenizer_;
    const WhisperSpecialTokens& s_;
    const WhisperDecodingOptions& o_;
    std::stop_token stop_;
    std::mt19937_64 rng_;
};

// An unset threshold switches its test off. The no-speech test must stay last, because it
// overrules the others.
bool needsFallback(const Attempt& a, const WhisperDecodingOptions& o) {
    bool fallback = false;
    if (o.compressionRatioThreshold && a.compressionRatio > *o.compressionRatioThreshold)
        fallback = true;
    if (o.logProbThreshold && a.avgLogProb < *o.logProbThreshold)
        fallback = true;
    if (o.firstTokenLogProbThreshold && a.firstLogProb < *o.firstTokenLogProbThreshold)
        fallback = true;
    // Silence is not worth sampling again: it will be skipped.
    if (o.noSpeechThreshold && a.noSpeechProb > *o.noSpeechThreshold)
        fallback = false;
    return fallback;
}

} // namespace

// Plain size divided by zlib size, so text that repeats itself scores high. Empty text and a
// failed compression give 0, which exceeds no positive threshold and so causes no retry.
double compressionRatio(const std::string& text) {
    if (text.empty())
        return 0.0;
    // The bound guarantees enough room; compress2 then overwrites size with the length actually
    // used.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK)
        return 0.0;
    return static_cast<double>(text.size()) / static_cast<double>(size);
}

// Masks logits in place so that timestamps come in pairs around text. The tokens sampled so far
// decide what may follow, and the final comparison of time against text must run after the other
// masks, since it normalises over what they leave.
void applyTimestampRules(std::vector<float>& logits, std::span<const TokenId> sampled,
                         const WhisperSpecialTokens& s) {
    const auto tb = static_cast<std::size_t>(s.timestampBegin);
    const std::size_t n = logits.size();
    logits[s.noTimestamps] = masked;
    const bool lastTs = !sampled.empty() && s.isTimestamp(sampled.back());
    // With fewer than two tokens this counts as true, so the opening timestamp is followed by text
    // just as a closed pair is.
    const bool penultimateTs = sampled.size() < 2 || s.isTimestamp(sampled[sampled.size() - 2]);
    if (lastTs) {
        if (penultimateTs) // a pair just closed: text or end comes next
            std::fill(logits.begin() + static_cast<std::ptrdiff_t>(tb), logits.end(), masked);
        else // an open segment: only its closing timestamp or the end
            std::fill(logits.begin(), logits.begin() + s.endOfText, masked);
    }
    std::optional<TokenId> lastTimestamp;
    for (TokenId t : sampled)
        if (s.isTimestamp(t))
            lastTimestamp = t;
    if (lastTimestamp) {
        // Never backwards; a segment that closes must have a length.
        const TokenId from =
            (lastTs && !penultimateTs) ? *lastTimestamp : static_cast<TokenId>(*lastTimestamp + 1);
        for (TokenId t = s.timestampBegin; t < from && static_cast<std::size_t>(t) < n; ++t)
            logits[t] = masked;
    }
    // The first token must be a timestamp: text and end-of-text both lie below tb.
    if (sampled.empty())
        std::fill(logits.begin(), logits.begin() + static_cast<std::ptrdiff_t>(tb), masked);
    // When time is more likely than any single text token, emit time.
    std::vector<float> lp;
    logSoftmax(logits, lp);
    // Time is summed over all timestamps: five at 0.1 each make 0.5 and beat a text token at 0.3,
    // though none does so alone. The range searched for bestText includes end-of-text.
    const float timeMass = logSumExp(lp.data() + tb, n - tb);
    const float bestText =
        *std::max_element(lp.begin(), lp.begin() + static_cast<std::ptrdiff_t>(tb));
    if (timeMass > bestText)
        std::fill(logits.begin(), logits.begin() + static_cast<std::ptrdiff_t>(tb), masked);
}

WhisperResult decodeRecording(WhisperLogitSource& source, const Tokenizer& tokenizer,
                              const WhisperSpecialTokens& s, const float* samples,
                              std::size_t count, const WhisperDecodingOptions& o,
                              std::stop_token stop) {
    using whisper_audio::hopLength;
    using whisper_audio::windowFrames;
    WhisperResult result;
    WindowDecoder decoder(source, tokenizer, s, o, stop);
    // Whole hops only; a remainder shorter than one hop is dropped.
    const auto contentFrames = static_cast<std::int64_t>(count / hopLength);
    const auto clipFrames = static_cast<std::int64_t>(o.windowClipTime / secondsPerFrame);
    std::int64_t seek = 0;
    while (seek < contentFrames) {
        if (stop.stop_requested())
            throw WhisperCancelled();
        const std::int64_t segmentSize = std::min<std::int64_t>(windowFrames, contentFrames - seek);
        // A short tail is left out, but a recording that is short from the start is still decoded,
        // as seek is 0.
        if (seek > 0 && segmentSize < clipFrames)
            break;
        // Once per window: retries call decode again, which resets only the token sequence.
        source.beginWindow(samples, count, seek);
        const double offset = static_cast<double>(seek) * secondsPerFrame;
        const double windowEnd = static_cast<double>(seek + segmentSize) * secondsPerFrame;

        Attempt a;
        for (int i = 0; i <= std::max(0, o.temperatureFallbackCount); ++i) {
            const double t = o.temperature + i * o.temperatureIncrement;
            // The tolerance admits a temperature that rounding has pushed just above 1.0. If no
            // attempt passes, the last one made is kept.
            if (i > 0 && t > 1.0 + 1e-9)
                break;
            a = decoder.decode(t);
            if (!needsFallback(a, o))
                break;
        }
        if (decoder.language && result.language.empty())
            result.language = *decoder.language;

        bool silent = o.noSpeechThreshold && a.noSpeechProb > *o.noSpeechThreshold;
        // A confident transcript overrules the no-speech probability. Without logProbThreshold the
        // no-speech test decides alone.
        if (o.logProbThreshold && a.avgLogProb > *o.logProbThreshold)
            silent = false;
        if (silent) {
            seek += segmentSize;
            continue;
        }

        auto addSegment = [&](std::span<const TokenId> tokens, double start, double end) {
            WhisperSegment seg;
            seg.tokens.assign(tokens.begin(), tokens.end());
            seg.text = tokenizer.decode(seg.tokens, o.skipSpecialTokens);
            // A short last window can carry timestamps beyond its audio, so both ends are limited
            // to windowEnd.
            seg.start = static_cast<float>(std::min(start, windowEnd));
            seg.end = static_cast<float>(std::min(end, windowEnd));
            seg.temperature = a.temperature;
            seg.avgLogProb = a.avgLogProb;
            seg.compressionRatio = a.compressionRatio;
            seg.noSpeechProb = a.noSpeechProb;
            result.segments.push_back(std::move(seg));
        };
        const std::vector<TokenId>& tk = a.tokens;
        const std::size_t n = tk.size();
        auto isTs = [&](std::size_t i) { return s.isTimestamp(tk[i]); };
        // Text followed by one lone timestamp, which closes the last segment without opening
        // another.
        const bool singleEnding = n >= 2 && !isTs(n - 2) && isTs(n - 1);
        std::vector<std::size_t> cuts;
        // A cut is the index of the second of two adjacent timestamps, so each piece starts and
        // ends with its own. 0.00, a, 2.00, 2.00, b, 4.00 gives a cut at 3, and singleEnding adds
        // 6: segments 0 to 2 s and 2 to 4 s.
        for (std::size_t i = 1; i < n; ++i)
            if (isTs(i - 1) && isTs(i))
                cuts.push_back(i);
        std::int64_t advance = segmentSize;
        if (!cuts.empty()) {
            if (singleEnding)
                cuts.push_back(n);
            std::size_t last = 0;
            for (std::size_t cut : cuts) {
                std::span<const TokenId> piece(tk.data() + last, cut - last);
                addSegment(piece, offset + s.timestampSeconds(piece.front()),
                           offset + s.timestampSeconds(piece.back()));
                last = cut;
            }
            if (!singleEnding) {
                // Resume at the last closed segment: the rest is decoded again
                // with the audio that follows it.
                const std::int64_t pos = tk[last - 1] - s.timestampBegin;
                // For 0.00, a, 2.00, 2.00, b the last closed time is 100 steps, so seek moves 200
                // frames and b is decoded again. The lower limit of 1 keeps the outer loop moving
                // when the time is 0.
                advance = std::clamp<std::int64_t>(pos * framesPerTimestamp, 1, segmentSize);
            }
        } else if (n > 0) {
            double duration = static_cast<double>(segmentSize) * secondsPerFrame;
            for (std::size_t i = n; i-- > 0;)
                if (isTs(i)) {
                    // Only the last timestamp counts. If it is 0.00 the segment would have no
                    // length, so the window's full duration stays.
                    if (tk[i] != s.timestampBegin)
                        duration = s.timestampSeconds(tk[i]);
                    break;
                }
            addSegment(tk, offset, offset + duration);
        }
        seek += advance;
    }
    return result;
}

} // namespace kr::neural
