#pragma once

// A web server on the loopback interface only, plain or TLS, for pages a test serves:
// each path answers what its route says, or the file of that name in a folder, or 404.
// Made the engine's HTTP proxy, it answers for any host name, which is then never looked up.
// A certificate is made by the test itself (support/certificate.h).

#include "support/certificate.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <utility>

namespace kelvane::test {

struct Request
{
    QByteArray method;
    QByteArray path; // without the leading "/" and without the query
    QByteArray query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

struct Reply
{
    QByteArray status = "200 OK";
    QByteArray headers = "Content-Type: text/html; charset=utf-8\r\n";
    QByteArray body;
    // Headers and body are sent, and the connection is left open until the server goes
    // or finishHeld(); no Content-Length is added, so headers may announce their own.
    bool hold = false;
    // Nothing at all is sent, and the connection is left open until the server goes.
    bool silent = false;
    // The Content-Length announced when it is not the body's own: a longer one makes a
    // body that ends cut short when the connection closes.
    qint64 length = -1;

    static Reply html(const QByteArray &body)
    {
        Reply reply;
        reply.body = body;
        return reply;
    }
    // A body of its own type, with more headers (CR LF after each) if given.
    static Reply typed(const QByteArray &type, const QByteArray &body,
                       const QByteArray &moreHeaders = QByteArray())
    {
        Reply reply;
        reply.headers = "Content-Type: " + type + "\r\n" + moreHeaders;
        reply.body = body;
        return reply;
    }
    // An answer with no body, such as "204 No Content" or a redirect.
    static Reply empty(const QByteArray &status, const QByteArray &headers = QByteArray())
    {
        Reply reply;
        reply.status = status;
        reply.headers = headers;
        return reply;
    }
};

class WebServer : public QObject
{
public:
    using Handler = std::function<Reply(const Request &)>;

    // Plain HTTP; with a certificate, HTTPS.
    explicit WebServer(const TestCertificate *certificate = nullptr)
    {
        if (certificate) {
            auto *tls = new QSslServer(this);
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(certificate->certificate());
            config.setPrivateKey(certificate->key());
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->setSslConfiguration(config);
            // An engine that refuses the certificate closes the connection; that is no fault.
            connect(tls, &QSslServer::errorOccurred, this, [](QSslSocket *, auto) {});
            connect(tls, &QSslServer::peerVerifyError, this, [](QSslSocket *, auto) {});
            m_server = tls;
            m_scheme = QStringLiteral("https");
        } else {
            m_server = new QTcpServer(this);
            m_scheme = QStringLiteral("http");
        }
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            qFatal("the test's web server cannot listen on the loopback interface");
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    // Files not routed are served from this folder (no subfolders unless allowed).
    void serveFolder(const QString &folder) { m_folder = folder; }
    void route(const QByteArray &path, Handler handler)
    {
        m_routes.insert(path, std::move(handler));
    }

    QString url(const QString &path = QString()) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/").arg(m_scheme).arg(m_server->serverPort())
            + path;
    }
    quint16 port() const { return m_server->serverPort(); }

    // Every request seen, as "METHOD path?query", in order.
    const QList<QByteArray> &log() const { return m_log; }
    int count(const QByteArray &path) const
    {
        int n = 0;
        for (const QByteArray &line : m_log)
            n += line.split(' ').value(1).split('?').constFirst() == path;
        return n;
    }
    // The requests whose answers are held open.
    int held() const { return int(m_held.size()); }
    // Ends every answer held open: sends rest, then closes the connection. An answer
    // whose Content-Length promised more than it got ends cut short.
    void finishHeld(const QByteArray &rest = QByteArray())
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_held)) {
            if (!socket)
                continue;
            socket->write(rest);
            socket->disconnectFromHost();
        }
        m_held.clear();
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &data = m_pending[socket];
        data += socket->readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = data.left(end).split('\n');
        m_pending.remove(socket);
        Request request;
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        request.method = words.value(0);
        QByteArray target = words.value(1);
        // A request sent to it as a proxy names the whole address: the path is what counts.
        if (target.startsWith("http://")) {
            const qsizetype slash = target.indexOf('/', 7);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        target = target.mid(1);
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        request.query = question < 0 ? QByteArray() : target.mid(question + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        m_log << request.method + ' ' + target;
        send(socket, answer(request));
    }

    Reply answer(const Request &request) const
    {
        if (const auto route = m_routes.constFind(request.path); route != m_routes.cend())
            return (*route)(request);
        QFile file(QDir(m_folder).filePath(QString::fromUtf8(request.path)));
        if (!m_folder.isEmpty() && !request.path.contains("..") && file.open(QIODevice::ReadOnly))
            return Reply::html(file.readAll());
        return Reply { "404 Not Found", "Content-Type: text/html\r\n", "<p>Not found" };
    }

    void send(QTcpSocket *socket, const Reply &reply)
    {
        if (reply.silent) {
            m_held.append(socket);
            return;
        }
        QByteArray head = "HTTP/1.1 " + reply.status + "\r\n" + reply.headers;
        if (reply.hold) {
            socket->write(head + "\r\n" + reply.body);
            m_held.append(socket);
            return;
        }
        const qint64 length = reply.length >= 0 ? reply.length : reply.body.size();
        socket->write(head + "Content-Length: " + QByteArray::number(length)
                      + "\r\nConnection: close\r\n\r\n" + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer *m_server = nullptr;
    QString m_scheme;
    QString m_folder;
    QHash<QByteArray, Handler> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QPointer<QTcpSocket>> m_held;
    QList<QByteArray> m_log;
};

} // namespace kelvane::test
