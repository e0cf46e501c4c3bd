/*
 * Polls whether the chosen language pair can be translated and drives the installation of its
 * package. Choosing a pair or calling start() begins a chain in which poll() starts run(), run()
 * awaits refreshStatus(), and a timer leads back to poll(). The counter generation_ marks the
 * current chain: pairChanged() and stop() raise it, and an older chain ends at its next check.
 * prepare() runs beside the polling and stores its outcome under the pair's key. Since the model
 * may be destroyed while a coroutine is suspended, each one holds a QPointer and tests it after
 * waiting.
 */
#include "translation/LanguageManagerModel.h"

#include "KRCore/Messages.h"
#include "KRTranslation/ApertiumBackend.h"
#include "KRTranslation/TranslationModel.h"

#include <QCoroFuture>
#include <QTimer>

namespace kr::ui {

using translation::PairAvailability;

LanguageManagerModel::LanguageManagerModel(AvailabilityQuery availability,
                                           std::shared_ptr<PackageInstaller> installer,
                                           PackageLookup packages, QObject* parent)
    : QObject(parent), availability_(std::move(availability)), installer_(std::move(installer)),
      packages_(std::move(packages)), source_(TranslationLanguage::systemDefault()),
      target_(translation::TranslationModel::defaultTarget()) {}

LanguageManagerModel::AvailabilityQuery
LanguageManagerModel::askingService(std::shared_ptr<translation::TranslationService> service) {
    // One worker for every sheet: the question looks at installed files.
    static SerialExecutor* worker = new SerialExecutor(QStringLiteral("language-availability"));
    return [service](TranslationLanguage source,
                     TranslationLanguage target) -> QCoro::Task<PairAnswer> {
        // Without a service the answer is given at once, and the worker is not troubled.
        if (!service)
            co_return PairAnswer(PairAvailability::unsupported);
        // The work holds its own share of the service, which therefore lives until the answer is
        // there, even if the model does not.
        auto future = worker->run([service, source, target] {
            const PairAvailability a = service->availability(source, target);
            return PairAnswer(a, service->engineFor(source, target)
                                     .value_or(translation::TranslationEngine::pairPackage));
        });
        co_return co_await future;
    };
}

std::optional<QString> LanguageManagerModel::apertiumPackage(const TranslationLanguage& source,
                                                             const TranslationLanguage& target) {
    const auto pair = translation::ApertiumBackend::pairFor(source, target);
    if (!pair)
        return std::nullopt;
    return pair->package;
}

void LanguageManagerModel::setSource(const TranslationLanguage& language) {
    if (language == source_)
        return;
    source_ = language;
    pairChanged();
}

void LanguageManagerModel::setTarget(const TranslationLanguage& language) {
    if (language == target_)
        return;
    target_ = language;
    pairChanged();
}

QString LanguageManagerModel::pairKey() const {
    return source_.identifier() + u'>' + target_.identifier();
}

std::optional<InstallOutcome> LanguageManagerModel::download() const {
    return download(pairKey());
}

std::optional<InstallOutcome> LanguageManagerModel::download(const QString& key) const {
    const auto it = downloads_.constFind(key);
    if (it == downloads_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> LanguageManagerModel::note() const {
    return LanguagePairStatuses::note(status_, source_, target_, engine_, download());
}

namespace {
// Both kinds mean that the installer is still at work; no outcome at all counts as not underway.
bool isUnderway(const std::optional<InstallOutcome>& outcome) {
    return outcome && (outcome->kind == InstallOutcome::Kind::started ||
                       outcome->kind == InstallOutcome::Kind::alreadyInProgress);
}
} // namespace

LanguageManagerModel::ButtonLabel LanguageManagerModel::buttonLabel() const {
    if (isPreparing_)
        return ButtonLabel::preparing;
    // A stored "started" outcome counts only while the pair is still missing. Once a poll finds it
    // downloaded, the label changes although the outcome stays stored.
    if (status_ == LanguagePairStatus::notDownloaded && isUnderway(download()))
        return ButtonLabel::downloading;
    if (status_ == LanguagePairStatus::downloaded)
        return engine_ == translation::TranslationEngine::languageModel ? ButtonLabel::builtIn
                                                                        : ButtonLabel::downloaded;
    // A pair still being checked also ends here; isButtonEnabled() keeps the button disabled
    // meanwhile.
    return ButtonLabel::download;
}

bool LanguageManagerModel::isButtonEnabled() const {
    return !isPreparing_ && status_ == LanguagePairStatus::notDownloaded && !isUnderway(download());
}

void LanguageManagerModel::start() {
    // Set before pairChanged(), which polls only while the model is running.
    running_ = true;
    pairChanged();
}

void LanguageManagerModel::stop() {
    running_ = false;
    // Ends the chain: a pending timer or a suspended run() finds its number outdated and asks no
    // more.
    ++generation_;
    downloads_.clear();
    emit changed();
}

void LanguageManagerModel::pairChanged() {
    // A new pair is checked afresh; its stored outcome, if any, shows again.
    ++generation_;
    setStatus(LanguagePairStatus::checking);
    // setStatus() is silent when the status was already checking, yet the pair itself has changed
    // and must be shown.
    emit changed();
    if (running_)
        poll(generation_);
}

void LanguageManagerModel::poll(int generation) {
    // Dropping the task does not end the coroutine; it runs on by itself until it returns.
    auto task = run(QPointer<LanguageManagerModel>(this), generation);
    Q_UNUSED(task);
}

QCoro::Task<void> LanguageManagerModel::run(QPointer<LanguageManagerModel> self, int generation) {
    if (!self || generation != self->generation_ || !self->running_)
        co_return;
    auto refresh = self->refreshStatus();
    co_await std::move(refresh);
    // The pair may have changed during the wait. If generation 3 is suspended when another target
    // is chosen, generation 4 starts its own chain and 3 stops here, so two chains do not go on
    // side by side.
    if (!self || generation != self->generation_ || !self->running_)
        co_return;
    // The next question is scheduled only after the answer, so a slow one delays the chain instead
    // of piling up questions.
    QTimer::singleShot(self->pollInterval_, self, [self, generation] {
        if (self)
            self->poll(generation);
    });
}

QCoro::Task<void> LanguageManagerModel::refreshStatus() {
    QPointer<LanguageManagerModel> self(this);
    // Remembered before the wait, because source and target may be changed while the question is
    // out.
    const QString asked = pairKey();
    auto query = availability_(source_, target_);
    const PairAnswer answer = co_await std::move(query);
    // An answer for a pair that is no longer chosen is dropped.
    if (!self || pairKey() != asked)
        co_return;
    const LanguagePairStatus before = status_;
    const LanguagePairStatus now = LanguagePairStatuses::of(answer.availability);
    setStatus(now, answer.engine);
    // Checking is no answer yet: only a pair seen before and seen otherwise
    // now was installed or removed.
    const bool wasKnown = before != LanguagePairStatus::checking;
    // From not downloaded to downloaded calls the hook, as does the way back; from checking to
    // downloaded, as on opening the sheet, does not. Changes between two other states leave the
    // usable pairs as they were.
    if (wasKnown && before != now &&
        (before == LanguagePairStatus::downloaded || now == LanguagePairStatus::downloaded))
        pairsChanged();
}

void LanguageManagerModel::pairsChanged() const {
    if (onPairsChanged_)
        onPairsChanged_();
}

void LanguageManagerModel::setStatus(LanguagePairStatus status,
                                     translation::TranslationEngine engine) {
    // A poll that brings the same answer emits nothing, so the sheet is not redrawn at every
    // interval.
    if (status == status_ && engine == engine_)
        return;
    status_ = status;
    engine_ = engine;
    emit changed();
}

void LanguageManagerModel::prepare() {
    if (isPreparing_)
        return;
    // Set before the coroutine starts, since that runs at once up to its first wait and clears the
    // flag itself at the end.
    isPreparing_ = true;
    emit changed();
    auto task = runPrepare(QPointer<LanguageManagerModel>(this));
    Q_UNUSED(task);
}

QCoro::Task<void> LanguageManagerModel::runPrepare(QPointer<LanguageManagerModel> self) {
    // The pickers are disabled while this runs, so the outcome is stored under
    // the pair that was prepared.
    const QString key = self->pairKey();
    const std::optional<QString> package = self->packages_(self->source_, self->target_);
    InstallOutcome outcome;
    // Three ways lead to an outcome: no package is a failure with a message, a missing installer
    // is reported with the package's name, and otherwise the installer's answer is awaited.
    if (!package) {
        outcome = InstallOutcome{InstallOutcome::Kind::failed,
                                 KestrelRoom::tr("No package adds this language pair.")};
    } else if (!self->installer_) {
        outcome = InstallOutcome{InstallOutcome::Kind::noInstaller, *package};
    } else {
        // A share of its own keeps the installer alive during the wait even if the model is
        // destroyed.
        const std::shared_ptr<PackageInstaller> installer = self->installer_;
        auto install = installer->install(*package);
        outcome = co_await std::move(install);
    }
    if (!self)
        co_return;
    self->downloads_.insert(key, outcome);
    emit self->changed();
    // The refresh below may call the hook again when it sees the pair turn downloaded, so one
    // install can lead to two calls.
    if (outcome.kind == InstallOutcome::Kind::installed)
        self->pairsChanged();
    auto refresh = self->refreshStatus();
    co_await std::move(refresh);
    if (!self)
        co_return;
    // Cleared only after the refresh, so that the button does not offer the download again between
    // the end of the install and the new status.
    self->isPreparing_ = false;
    emit self->changed();
}

} // namespace kr::ui
