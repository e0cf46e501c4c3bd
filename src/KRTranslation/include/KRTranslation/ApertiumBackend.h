#pragma once

#include "KRTranslation/TranslationBackend.h"

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kr::translation {

class ApertiumPipeline;

// Translation with an installed Apertium pair (Debian packages "apertium" and
// "apertium-<pair>"). Which pairs exist, their mode names and their packages
// come from a fixed table keyed by supported languages; nothing from settings
// or stored values ever becomes a mode name, a path or an argument.
//
// Starting a pair's programs takes seconds, so each pair in use keeps its
// pipeline of programs running (each started with an argument list, never
// through a shell) and feeds it one request after another, flushing after
// each; a pipeline that has been idle for a minute is stopped. Where a pair's
// pipeline cannot be read, each request runs "apertium -u -f txt <mode>".
class ApertiumBackend final : public TranslationBackend {
public:
    struct Pair {
        QString source;
        QString target;
        QString mode;
        QString package;
    };

    struct Options {
        QString modesDirectory = QStringLiteral("/usr/share/apertium/modes");
        // Stops a pipeline that has had nothing to do for this long.
        std::chrono::milliseconds idleStop{60000};
        // Time allowed for one request: the base, plus a millisecond per
        // character of its text.
        std::chrono::milliseconds requestTimeout{30000};
    };

    // The directed pairs of the supported languages that Debian packages.
    static const std::vector<Pair>& pairs();
    static std::optional<Pair> pairFor(const TranslationLanguage& source,
                                       const TranslationLanguage& target);

    ApertiumBackend();
    explicit ApertiumBackend(Options options);
    ~ApertiumBackend() override;

    PairAvailability availability(const TranslationLanguage& source,
                                  const TranslationLanguage& target) const override;
    bool isUsable() const override;
    TranslationEngine translationEngine() const override { return TranslationEngine::pairPackage; }
    QCoro::Task<QString> translate(QString text, TranslationLanguage source,
                                   TranslationLanguage target, std::stop_token stop) override;

    // Pipelines whose programs are running now.
    int runningPipelineCount() const;

private:
    bool isInstalled(const Pair& pair) const;
    ApertiumPipeline& pipeline(const Pair& pair);

    Options options_;
    std::map<QString, std::unique_ptr<ApertiumPipeline>> pipelines_;
};

} // namespace kr::translation
