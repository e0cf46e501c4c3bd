/*
 * Turns what is known about a language pair into the wording of the language sheet. An
 * availability answer becomes a status, and the status, the engine and the last install outcome
 * together select one note. Nothing is stored between calls, so the result depends on the
 * arguments and the interface language alone.
 */
#include "translation/LanguagePairStatus.h"

#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"

namespace kr::ui {

// Never gives checking: that status stands for an answer that hasn't arrived, so it has to come
// from the caller.
LanguagePairStatus LanguagePairStatuses::of(translation::PairAvailability availability) {
    switch (availability) {
    case translation::PairAvailability::installed:
        return LanguagePairStatus::downloaded;
    case translation::PairAvailability::supported:
        return LanguagePairStatus::notDownloaded;
    case translation::PairAvailability::unsupported:
        return LanguagePairStatus::unsupported;
    }
    // Reached only by a value outside the enumerators above, which then counts as not downloaded.
    return LanguagePairStatus::notDownloaded;
}

QString LanguagePairStatuses::pairName(const TranslationLanguage& source,
                                       const TranslationLanguage& target) {
    return name(source) + QStringLiteral(" \u2192 ") + name(target);
}

QString LanguagePairStatuses::installCommand(const QString& package) {
    return QStringLiteral("sudo apt install ") + package;
}

// Works in two steps: the first switch returns for each status except notDownloaded, and only that
// one goes on to the install outcome. An old outcome therefore can't affect the note of a pair
// that is downloaded by now.
std::optional<QString> LanguagePairStatuses::note(LanguagePairStatus status,
                                                  const TranslationLanguage& source,
                                                  const TranslationLanguage& target,
                                                  translation::TranslationEngine engine,
                                                  const std::optional<InstallOutcome>& download) {
    const QString pair = pairName(source, target);
    switch (status) {
    case LanguagePairStatus::checking:
        return std::nullopt;
    case LanguagePairStatus::downloaded:
        if (engine == translation::TranslationEngine::languageModel)
            return KestrelRoom::tr(
                       "%1 is translated by the on-device language model, so there is nothing "
                       "to download.")
                .arg(pair);
        return KestrelRoom::tr("%1 is downloaded.").arg(pair);
    case LanguagePairStatus::unsupported:
        // A language paired with itself arrives as unsupported too, so it is told apart by
        // identifier before the general message blames the computer.
        if (source.identifier() == target.identifier())
            return KestrelRoom::tr("Choose two different languages.");
        return KestrelRoom::tr("This computer can't translate %1 to %2.")
            .arg(name(source), name(target));
    case LanguagePairStatus::notDownloaded:
        break;
    }
    if (!download)
        return KestrelRoom::tr("%1 isn't downloaded yet.").arg(pair);
    using Kind = InstallOutcome::Kind;
    switch (download->kind) {
    case Kind::installed:
        return KestrelRoom::tr("%1 was installed, and this changes to Downloaded in a moment.")
            .arg(pair);
    case Kind::started:
        return KestrelRoom::tr(
                   "The system is installing %1, and this changes to Downloaded when it's done.")
            .arg(pair);
    case Kind::alreadyInProgress:
        return KestrelRoom::tr(
                   "%1 is already being installed, and this changes to Downloaded when it's "
                   "done.")
            .arg(pair);
    case Kind::cancelled:
        return KestrelRoom::tr("%1 isn't downloaded yet: the installation was cancelled.")
            .arg(pair);
    case Kind::failed:
        // Both values go into one arg call, which fills the places in a single pass. With chained
        // calls, a "%2" inside the first value would be taken for a place to fill.
        return KestrelRoom::tr("Couldn't download %1. %2").arg(pair, download->detail);
    // Here the detail is used as a package name, not as an error text: a detail of "foo" makes the
    // note quote "sudo apt install foo".
    case Kind::noInstaller:
        return KestrelRoom::tr(
                   "No software installer is available to add %1. To add it, run \u201C%2\u201D "
                   "in a terminal.")
            .arg(pair, installCommand(download->detail));
    }
    return std::nullopt;
}

} // namespace kr::ui
