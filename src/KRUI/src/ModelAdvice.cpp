/*
 * Builds the sentences that tell the user why a model can't be used, and keeps one such notice for
 * the briefing panel. notFound picks a wording by the lookup's problem and loadFailed wraps a
 * loader's reason; both shorten paths under the home folder and end with the install command. The
 * stored notice is shared by the whole process and guarded by a mutex.
 */
#include "KRUI/ModelAdvice.h"

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"

#include <QDir>
#include <mutex>

namespace kr::ui {

namespace {

QString which(const QString& name) {
    if (name == QLatin1String("asr"))
        return KestrelRoom::tr("The speech model");
    if (name == QLatin1String("insight"))
        return KestrelRoom::tr("The language model");
    return name;
}

// A home folder reads as "~" so that the sentence stays short.
QString shown(const QString& path) {
    const QString home = QDir::homePath();
    // With "/home/u" as home, "/home/u/m" reads "~/m", while "/home/u2" stays whole because the
    // slash is part of the test. A home of "/" is excluded, or the root folder would read as "~".
    if (!home.isEmpty() && home != QLatin1String("/") &&
        (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return path;
}

QString list(const QStringList& items) {
    QStringList out;
    // Serves folders and file names alike, as an item outside the home folder passes through
    // unchanged.
    for (const QString& item : items)
        out << shown(item);
    return InterfaceLanguage::locale().qlocale.createSeparatedList(out);
}

QString runCommand() {
    return KestrelRoom::tr("Run %1 to install it.").arg(ModelFolders::installCommand());
}

std::mutex noticeMutex;
// Returns a reference to the shared text, so callers must hold noticeMutex for as long as they use
// it.
QString& storedNotice() {
    static QString notice;
    return notice;
}

} // namespace

QString ModelAdvice::notFound(const ModelFolders::Lookup& lookup) {
    QString what;
    switch (lookup.problem) {
    case ModelFolders::Problem::incomplete:
        // All the places are filled in one arg call. Chained calls would reread inserted text, and
        // a path containing "%4" would then be taken for a place.
        what = KestrelRoom::tr("%1 (“%2”) in %3 is incomplete: %4 missing.")
                   .arg(which(lookup.name), lookup.name, shown(lookup.problemFolder),
                        list(lookup.problemFiles));
        break;
    case ModelFolders::Problem::unreadable:
        // The colon and list appear only when there are files to name.
        what = lookup.problemFiles.isEmpty()
                   ? KestrelRoom::tr("%1 (“%2”) in %3 can't be read.")
                         .arg(which(lookup.name), lookup.name, shown(lookup.problemFolder))
                   : KestrelRoom::tr("%1 (“%2”) in %3 can't be read: %4.")
                         .arg(which(lookup.name), lookup.name, shown(lookup.problemFolder),
                              list(lookup.problemFiles));
        break;
    // A lookup that reports no problem is worded as missing.
    case ModelFolders::Problem::none:
    case ModelFolders::Problem::missing:
        what = KestrelRoom::tr("%1 (“%2”) is not installed; it was looked "
                               "for in %3.")
                   .arg(which(lookup.name), lookup.name, list(lookup.searched));
        break;
    }
    return what + u' ' + runCommand();
}

QString ModelAdvice::loadFailed(const QString& name, const QString& folder, const QString& reason) {
    QString why = reason.trimmed();
    // The sentence brings its own full stop: "bad header.." becomes "bad header". A reason of dots
    // alone ends up empty and gets the stand-by wording below.
    while (why.endsWith(u'.'))
        why.chop(1);
    if (why.isEmpty())
        why = KestrelRoom::tr("unknown error");
    return KestrelRoom::tr("%1 (“%2”) in %3 could not be loaded: %4.")
               .arg(which(name), name, shown(folder), why) +
           u' ' + runCommand();
}

QString ModelAdvice::languageModelNotice() {
    std::lock_guard lock(noticeMutex);
    // Empty means that no notice is set, so storing an empty one brings the plain sentence back.
    if (storedNotice().isEmpty())
        return KestrelRoom::tr("No briefing model is bundled.");
    // The copy is made before the lock is released.
    return storedNotice();
}

void ModelAdvice::setLanguageModelNotice(const QString& notice) {
    std::lock_guard lock(noticeMutex);
    storedNotice() = notice;
}

} // namespace kr::ui
