#pragma once

#include "updates/UpdateManifest.h"

#include <QCoroTask>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kr::ui {

// Fetches the release manifest: the one network request the application makes.
// It sends a fixed GET with three headers and nothing about the user, keeps no
// cookies and no cache, follows redirects only from https to https, makes one
// attempt and reads at most maxBodyBytes of the answer.
class UpdateCheckClient {
public:
    struct Configuration {
        std::optional<QUrl> manifestURL; // none: this build has no update check
        double timeout = 15;             // seconds without progress before giving up

        // The product's: "https://<update host>/appcast.json" when the build
        // names an update host, else unconfigured.
        static const Configuration& kestrelRoom();
        static const Configuration& unconfigured();
    };

    static constexpr qint64 maxBodyBytes = 1 << 20;
    // The whole request's limit, however steadily a server trickles its answer.
    static constexpr int requestLimitMs = 60'000;

    // Without a session the client builds its own, configured as above; a
    // session passed in is used unchanged.
    explicit UpdateCheckClient(Configuration configuration,
                               std::shared_ptr<QNetworkAccessManager> session = {});

    const Configuration& configuration() const { return configuration_; }
    bool isConfigured() const { return configuration_.manifestURL.has_value(); }

    // The manifest, or exactly one UpdateCheckError.
    QCoro::Task<UpdateManifest> fetchManifest() const;

private:
    Configuration configuration_;
    std::shared_ptr<QNetworkAccessManager> session_;
};

// The maker's downloads page, offered when the build has no update check; none
// when the build names no downloads host.
namespace StoreLinks {
std::optional<QUrl> buildArchive();
} // namespace StoreLinks

} // namespace kr::ui
