/*
 * Downloads the update manifest over https and decodes it, under limits on size and time.
 * fetchManifest() builds the request, waits for the reply while handlers watch its size and a
 * timer its duration, and then sorts the outcome into a manifest or an UpdateCheckError. The order
 * of those last checks matters, because a reply the code aborted itself looks like a network
 * failure. Addresses come from host names set at build time, and a blank one means there is no
 * address.
 */
#include "updates/UpdateCheckClient.h"

#include "KRCore/Messages.h"
#include "updates/UpdateCheckError.h"

#include <KRBuildInfo.h>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace kr::ui {

namespace {

// Neither sends nor keeps a cookie, whatever the server sets.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

std::shared_ptr<QNetworkAccessManager> makeSession() {
    auto session = std::make_shared<QNetworkAccessManager>();
    // The manager takes ownership of the jar.
    session->setCookieJar(new NoCookieJar(session.get()));
    // A redirect from https to http is refused.
    session->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    session->setStrictTransportSecurityEnabled(false);
    return session;
}

std::optional<QUrl> hostAddress(const char* host, const char* path) {
    const QString name = QString::fromUtf8(host).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(name);
    url.setPath(QString::fromLatin1(path));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Disconnects first, since abort() emits signals and the handlers refer to locals of the coroutine
// that are already gone by then. Deletion is deferred because the coroutine may be resumed from
// inside one of the reply's own signals.
struct ReplyDeleter {
    void operator()(QNetworkReply* r) const {
        r->disconnect();
        r->abort();
        r->deleteLater();
    }
};

} // namespace

const UpdateCheckClient::Configuration& UpdateCheckClient::Configuration::kestrelRoom() {
    static const Configuration configuration{hostAddress(kr::build::updateHost, "/appcast.json"),
                                             15};
    return configuration;
}

const UpdateCheckClient::Configuration& UpdateCheckClient::Configuration::unconfigured() {
    static const Configuration configuration{std::nullopt, 15};
    return configuration;
}

UpdateCheckClient::UpdateCheckClient(Configuration configuration,
                                     std::shared_ptr<QNetworkAccessManager> session)
    : configuration_(std::move(configuration)),
      session_(session ? std::move(session) : makeSession()) {}

// Errors thrown in here reach the caller when it awaits the task.
QCoro::Task<UpdateManifest> UpdateCheckClient::fetchManifest() const {
    // Copied so that the request does not depend on this client outliving it.
    const Configuration configuration = configuration_;
    // The manager is the reply's parent and has to live through the wait. Declared before the
    // reply, it is also released after it.
    const std::shared_ptr<QNetworkAccessManager> session = session_;
    if (!configuration.manifestURL)
        throw UpdateCheckError::unconfigured();

    QNetworkRequest request(*configuration.manifestURL);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "Kestrel Room");
    request.setRawHeader("Accept-Language", "en");
    // A cached answer could hide a new release, so the request neither reads the cache nor writes
    // to it.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Seconds to milliseconds: 15 becomes 15000. This timeout concerns a transfer that stands
    // still; a server sending a little at a time can outlast it, which is why the limit timer
    // below bounds the whole request.
    request.setTransferTimeout(static_cast<int>(configuration.timeout * 1000));

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(session->get(request));
    bool tooLarge = false;
    bool timedOut = false;
    QNetworkReply* r = reply.get();
    // An answer larger than any manifest is cut off as soon as it shows, so a
    // server cannot make the application read without end.
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, &tooLarge] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        // The length is only what the server announces and may be missing, so the handler below
        // counts what really arrives.
        if (length.isValid() && length.toLongLong() > maxBodyBytes) {
            tooLarge = true;
            r->abort();
        }
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [r, &tooLarge] {
        // Nothing is read before the end, so the bytes available are the whole body so far.
        if (r->bytesAvailable() > maxBodyBytes) {
            tooLarge = true;
            r->abort();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, r, [r, &timedOut] {
        timedOut = true;
        r->abort();
    });
    limit.start(requestLimitMs);

    // A reply that is already finished will not emit finished again, and waiting for it would not
    // end.
    if (!r->isFinished())
        co_await qCoro(r, &QNetworkReply::finished);
    limit.stop();

    // Comes first because the abort leaves OperationCanceledError behind, which would be reported
    // as a timeout further down.
    if (tooLarge)
        throw UpdateCheckError::unreadableAnswer();
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        // Checked before error(), as Qt also sets an error for such answers: a 404 is reported
        // with its number and not as a general network failure.
        if (code < 200 || code > 299)
            throw UpdateCheckError::serverError(code);
    }
    if (r->error() != QNetworkReply::NoError) {
        // The transfer timeout may surface as a cancelled operation, so that code counts as
        // stalled along with the timer's own flag.
        const bool stalled = timedOut || r->error() == QNetworkReply::OperationCanceledError ||
                             r->error() == QNetworkReply::TimeoutError;
        throw UpdateCheckError::network(stalled ? KestrelRoom::tr("The request timed out.")
                                                : r->errorString());
    }
    if (!status.isValid())
        throw UpdateCheckError::unreadableAnswer();
    // Asks for one byte more than allowed: a body of exactly maxBodyBytes passes, and a longer one
    // shows itself by the extra byte.
    const QByteArray body = r->read(maxBodyBytes + 1);
    if (body.size() > maxBodyBytes)
        throw UpdateCheckError::unreadableAnswer();
    try {
        co_return UpdateManifest::decode(body);
    } catch (const UpdateManifestError&) {
        // Callers see the same error for a body that does not decode as for one that is too large.
        throw UpdateCheckError::unreadableAnswer();
    }
}

// Worked out once; empty when the build names no downloads host.
std::optional<QUrl> StoreLinks::buildArchive() {
    static const std::optional<QUrl> url = hostAddress(kr::build::downloadsHost, "/downloads");
    return url;
}

} // namespace kr::ui
