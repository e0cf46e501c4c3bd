#include "translation/LanguagePairStatus.h"

#include "KRDocuments/Messages.h"
#include "KRUI/DisplayNames.h"

namespace kr::ui {

LanguagePairStatus LanguagePairStatuses::of(translation::PairAvailability availability) {
    switch (availability) {
    case translation::PairAvailability::installed:
        return LanguagePairStatus::downloaded;
    case translation::PairAvailability::supported:
        return LanguagePairStatus::notDownloaded;
    case translation::PairAvailability::unsupported:
        return LanguagePairStatus::unsupported;
    }
    return LanguagePairStatus::notDownloaded;
}

QString LanguagePairStatuses::pairName(const TranslationLanguage& source,
                                       const TranslationLanguage& target) {
    return name(source) + QStringLiteral(" \u2192 ") + name(target);
}

QString LanguagePairStatuses::installCommand(const QString& package) {
    return QStringLiteral("sudo apt install ") + package;
}

std::optional<QString> LanguagePairStatuses::note(LanguagePairStatus status,
                                                  const TranslationLanguage& source,
                                                  const TranslationLanguage& target,
                                                  translation::TranslationEngine engine,
                                                  const std::optional<InstallOutcome>& download) {
    const QString pair = pairName(source, target);
    const auto text = [](const char* key, std::initializer_list<QString> values) {
        return formatted(message(QString::fromUtf8(key)), values);
    };
    switch (status) {
    case LanguagePairStatus::checking:
        return std::nullopt;
    case LanguagePairStatus::downloaded:
        if (engine == translation::TranslationEngine::languageModel)
            return text("%@ is translated by the on-device language model, so there is nothing "
                        "to download.",
                        {pair});
        return text("%@ is downloaded.", {pair});
    case LanguagePairStatus::unsupported:
        if (source.identifier() == target.identifier())
            return message(QStringLiteral("Choose two different languages."));
        return text("This computer can't translate %@ to %@.", {name(source), name(target)});
    case LanguagePairStatus::notDownloaded:
        break;
    }
    if (!download)
        return text("%@ isn't downloaded yet.", {pair});
    using Kind = InstallOutcome::Kind;
    switch (download->kind) {
    case Kind::installed:
        return text("%@ was installed, and this changes to Downloaded in a moment.", {pair});
    case Kind::started:
        return text("The system is installing %@, and this changes to Downloaded when it's done.",
                    {pair});
    case Kind::alreadyInProgress:
        return text("%@ is already being installed, and this changes to Downloaded when it's "
                    "done.",
                    {pair});
    case Kind::cancelled:
        return text("%@ isn't downloaded yet: the installation was cancelled.", {pair});
    case Kind::failed:
        return text("Couldn't download %@. %@", {pair, download->detail});
    case Kind::noInstaller:
        return text("No software installer is available to add %@. To add it, run \u201C%@\u201D "
                    "in a terminal.",
                    {pair, installCommand(download->detail)});
    }
    return std::nullopt;
}

} // namespace kr::ui
