#pragma once

#include "KRCore/SerialExecutor.h"
#include "KRInference/TranslationLanguage.h"
#include "KRTranslation/TranslationBackend.h"
#include "KRTranslation/TranslationService.h"
#include "translation/LanguagePairStatus.h"
#include "translation/PackageInstaller.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kr::ui {

// The state of the "Translation Languages" sheet: a source and a target
// language, whether this computer translates that pair (asked again every two
// seconds while the sheet is open), and the outcome of the last download
// request of every pair tried while it is open. A download installs the pair's
// distribution package through the desktop's software installer.
//
// It reads and writes no settings. Everything runs on the GUI thread; the
// availability question runs on a worker, and an answer for a pair that is no
// longer chosen is dropped.
class LanguageManagerModel : public QObject {
    Q_OBJECT

public:
    using AvailabilityQuery = std::function<QCoro::Task<PairAnswer>(TranslationLanguage source,
                                                                    TranslationLanguage target)>;
    // The package that adds a pair; none when no package does.
    using PackageLookup = std::function<std::optional<QString>(const TranslationLanguage& source,
                                                               const TranslationLanguage& target)>;

    // What the download button shows; `builtIn` for a pair the language model
    // translates, which has nothing to download.
    enum class ButtonLabel { preparing, downloading, downloaded, builtIn, download };

    LanguageManagerModel(AvailabilityQuery availability,
                         std::shared_ptr<PackageInstaller> installer,
                         PackageLookup packages = apertiumPackage, QObject* parent = nullptr);

    // Availability, and what translates the pair, from the translation
    // service, asked on a worker thread.
    static AvailabilityQuery
    askingService(std::shared_ptr<translation::TranslationService> service);
    // The Apertium pair package of the translation module's table.
    static std::optional<QString> apertiumPackage(const TranslationLanguage& source,
                                                  const TranslationLanguage& target);

    const TranslationLanguage& source() const { return source_; }
    const TranslationLanguage& target() const { return target_; }
    void setSource(const TranslationLanguage& language);
    void setTarget(const TranslationLanguage& language);
    // "en>de": the key of the pair's stored outcome.
    QString pairKey() const;

    LanguagePairStatus status() const { return status_; }
    // What translates the current pair once it is downloaded.
    translation::TranslationEngine engine() const { return engine_; }
    bool isPreparing() const { return isPreparing_; }
    std::optional<InstallOutcome> download() const;
    std::optional<InstallOutcome> download(const QString& pairKey) const;
    std::optional<QString> note() const;
    ButtonLabel buttonLabel() const;
    bool isButtonEnabled() const;

    // The sheet is shown: the status is asked now and every interval after.
    void start();
    // The sheet is closed: no more questions, and every outcome is forgotten.
    void stop();
    bool isRunning() const { return running_; }
    // Asks the system to install the pair.
    void prepare();
    // One availability question for the current pair.
    QCoro::Task<void> refreshStatus();

    void setPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }

    // Called when an install ends and whenever the shown pair is seen to
    // become, or stop being, downloaded (installed or removed meanwhile):
    // the pairs the translation service offers have changed.
    void setOnPairsChanged(std::function<void()> hook) { onPairsChanged_ = std::move(hook); }

signals:
    // Anything shown may have changed.
    void changed();

private:
    void pairChanged();
    void poll(int generation);
    static QCoro::Task<void> run(QPointer<LanguageManagerModel> self, int generation);
    static QCoro::Task<void> runPrepare(QPointer<LanguageManagerModel> self);
    void
    setStatus(LanguagePairStatus status,
              translation::TranslationEngine engine = translation::TranslationEngine::pairPackage);
    void pairsChanged() const;

    AvailabilityQuery availability_;
    std::shared_ptr<PackageInstaller> installer_;
    PackageLookup packages_;
    TranslationLanguage source_;
    TranslationLanguage target_;
    LanguagePairStatus status_ = LanguagePairStatus::checking;
    translation::TranslationEngine engine_ = translation::TranslationEngine::pairPackage;
    bool isPreparing_ = false;
    QHash<QString, InstallOutcome> downloads_;
    bool running_ = false;
    int generation_ = 0;
    std::chrono::milliseconds pollInterval_{2000};
    std::function<void()> onPairsChanged_;
};

} // namespace kr::ui
