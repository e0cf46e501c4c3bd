/*
 * Runs entirely on the event loop of the thread that creates it, so a test has to keep that loop
 * turning for anything to be answered. The constructor does the blocking work: it makes the
 * certificates with the openssl program, starts listening and then changes the process-wide TLS
 * default. After that each connection goes through acceptAll(), which collects the request head,
 * record(), which stores it, and answer(), which picks the next reply and passes it to write() or
 * holds it back. The shared position next_ ties requests to replies in the order in which their
 * heads are complete.
 */
#pragma once

// A bounded HTTPS server on 127.0.0.1 for the update check's tests: it answers
// a fixed list of replies in turn, one per connection, records each request's
// header lines, and stops listening after the last one. Its certificate comes
// from a certificate authority made for the test run, which the test adds to
// the process's trusted certificates for as long as the server lives.

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <stdexcept>

namespace kr::test {

// write() adds Content-Length and Connection itself, so naming either in headers would send it
// twice.
struct CannedReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Length and Connection
    // Held back until the next request has been answered, so that a test can
    // make an earlier request finish after a later one.
    bool answerAfterNext = false;
};

struct RecordedRequest {
    QByteArray requestLine;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    // The first match wins. A missing header and one sent with an empty value both give an empty
    // result; has() tells them apart.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
    bool has(const QByteArray& name) const {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// Create it before the code under test copies the default TLS configuration, or that copy will not
// know the test authority. Two servers alive at once must be destroyed in reverse order, because
// each puts back the default it found.
class LoopbackHttpsServer {
public:
    // Throws if openssl fails or no port can be opened. The global default is changed last, so a
    // failed construction leaves it as it was, which matters because the destructor does not run
    // then.
    explicit LoopbackHttpsServer(QList<CannedReply> replies) : replies_(std::move(replies)) {
        makeCertificates();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(serverCertificate_);
        tls.setPrivateKey(serverKey_);
        // The server asks the client for no certificate. The client's own check of the server is
        // unaffected.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(tls);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_,
                         [this] { acceptAll(); });
        // Port 0 lets the system choose a free port, so parallel test runs do not collide.
        if (!server_.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("the test server cannot listen");
        previousDefault_ = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = previousDefault_;
        trusting.addCaCertificate(caCertificate_);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~LoopbackHttpsServer() {
        // Also drops any other change made to the default while the server was alive.
        QSslConfiguration::setDefaultConfiguration(previousDefault_);
        for (QSslSocket* s : held_)
            s->deleteLater();
    }

    // Uses the numeric address because the certificate names that IP and no host name. Take the
    // address before the last reply is picked: once the server has closed, serverPort() is 0.
    QUrl url(const QString& path = QStringLiteral("/appcast.json")) const {
        QUrl u;
        u.setScheme(QStringLiteral("https"));
        u.setHost(QStringLiteral("127.0.0.1"));
        u.setPort(server_.serverPort());
        u.setPath(path);
        return u;
    }
    quint16 port() const { return server_.serverPort(); }
    const QList<RecordedRequest>& requests() const { return requests_; }
    bool isListening() const { return server_.isListening(); }

private:
    // Blocks for up to 30 seconds. The channels are merged so that the exception carries what
    // openssl wrote to its error output.
    static void run(const QString& dir, const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error(("openssl failed: " + p.readAll()).toStdString());
    }

    // The order matters: the authority comes first, then the server's key and request, and the
    // signing step needs the files of both.
    void makeCertificates() {
        const QString d = dir_.path();
        QFile ext(d + QStringLiteral("/server.ext"));
        ext.open(QIODevice::WriteOnly);
        // Clients match an IP address against subjectAltName, so the common name alone would not
        // do.
        ext.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n"
                  "basicConstraints=critical,CA:FALSE\n");
        ext.close();
        const QString ec = QStringLiteral("ec_paramgen_curve:prime256v1");
        // With -nodes the key is written without a passphrase, so openssl and QSslKey can read
        // such files unattended.
        run(d, {"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", "ca.key",
                "-out", "ca.pem", "-days", "2", "-subj", "/CN=Update Test Authority", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
        run(d, {"req", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", "server.key", "-out",
                "server.csr", "-subj", "/CN=127.0.0.1"});
        run(d, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
        // value(0) gives a null certificate when nothing could be read, which the check below
        // turns into an exception.
        caCertificate_ = QSslCertificate::fromPath(d + QStringLiteral("/ca.pem")).value(0);
        serverCertificate_ = QSslCertificate::fromPath(d + QStringLiteral("/server.pem")).value(0);
        QFile key(d + QStringLiteral("/server.key"));
        key.open(QIODevice::ReadOnly);
        // The algorithm has to match the elliptic-curve key made above; otherwise the key comes
        // out null.
        serverKey_ = QSslKey(key.readAll(), QSsl::Ec);
        if (caCertificate_.isNull() || serverCertificate_.isNull() || serverKey_.isNull())
            throw std::runtime_error("the test certificates could not be read");
    }

    void acceptAll() {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (server_.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
            if (!socket)
                continue;
            // One buffer per connection, kept alive by the handler, because a request may arrive
            // in several pieces.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // The blank line ends the head. Until it arrives the handler waits for more, and a
                // request body is not read.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // Without this, bytes arriving later would record and answer the same request
                // again.
                QObject::disconnect(socket, &QSslSocket::readyRead, nullptr, nullptr);
                // Recorded before the answer goes out, so a test that has its reply also finds the
                // request in the list.
                record(buffer->left(end));
                answer(socket);
            });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void record(const QByteArray& head) {
        RecordedRequest request;
        const QList<QByteArray> lines = head.split('\n');
        request.requestLine = lines.value(0).trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        requests_.append(request);
    }

    void answer(QSslSocket* socket) {
        // A connection accepted before the server closed can still get here. It is recorded but
        // closed without a reply.
        if (next_ >= replies_.size()) {
            socket->disconnectFromHost();
            return;
        }
        const CannedReply reply = replies_[next_++];
        if (next_ >= replies_.size())
            server_.close(); // bounded: nothing is served after the list
        // A held reply goes out only after a later one that is not held, so the list must not end
        // with a held reply.
        if (reply.answerAfterNext) {
            held_.append(socket);
            heldReplies_.append(reply);
            return;
        }
        // The new reply goes first, then the held ones in their own order: with A and B held and C
        // not, the client is sent C, A, B.
        write(socket, reply);
        while (!held_.isEmpty())
            write(held_.takeFirst(), heldReplies_.takeFirst());
    }

    static void write(QSslSocket* socket, const CannedReply& reply) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
        for (const auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        socket->write(reply.body);
        // Closes only once the data already written has been sent.
        socket->disconnectFromHost();
    }

    QTemporaryDir dir_;
    QSslCertificate caCertificate_;
    QSslCertificate serverCertificate_;
    QSslKey serverKey_;
    QSslConfiguration previousDefault_;
    QSslServer server_;
    QList<CannedReply> replies_;
    qsizetype next_ = 0;
    QList<RecordedRequest> requests_;
    // Runs parallel to heldReplies_: both are appended to and taken from together, so equal
    // positions belong to one request.
    QList<QSslSocket*> held_;
    QList<CannedReply> heldReplies_;
};

} // namespace kr::test
