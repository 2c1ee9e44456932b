/*
 * Makes an RSA key and a matching certificate by running the openssl command in a temporary
 * directory, then parses both files into Qt objects. A Kind is first turned into Details, and
 * these decide between a single self-signing "req" call and a small CA run through "openssl ca".
 * All of this happens in the constructor, which blocks until openssl is done. A step that fails
 * ends the work early and leaves the key, the certificate or both null, so a caller checks
 * isValid() before using either.
 */
#pragma once

// Keys and certificates a test makes itself with openssl, never taken from elsewhere.

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>

namespace kelvane::test {

// A key and a certificate, by default for 127.0.0.1 and "localhost". The kinds are what a
// certificate error page must tell apart; Details make any other.
class TestCertificate
{
public:
    enum class Kind {
        SelfSigned, // valid for the host and the time, but issued by nobody known
        Expired, // ended before today
        WrongHost, // made for another name only
    };

    struct Details
    {
        Details(const QString &commonName, const QString &names, const QString &start = QString(),
                const QString &end = QString(), bool issued = false)
            : commonName(commonName), names(names), start(start), end(end), issued(issued)
        {
        }

        QString commonName;
        QString names; // "IP:127.0.0.1,DNS:localhost"; empty: the common name alone
        // openssl's "YYYYMMDDHHMMSSZ"; both empty: from now, for 30 days
        QString start;
        QString end;
        bool issued = false; // issued by a CA made for it, not by itself
    };

    static Details detailsOf(Kind kind)
    {
        switch (kind) {
        case Kind::SelfSigned:
            break;
        case Kind::Expired:
            // The range lies wholly in the past, and because dates are set the certificate is made
            // by issue(), with no "-days".
            return { QStringLiteral("127.0.0.1"), QStringLiteral("IP:127.0.0.1,DNS:localhost"),
                     QStringLiteral("20200101000000Z"), QStringLiteral("20200201000000Z") };
        case Kind::WrongHost:
            return { QStringLiteral("wrong.test"), QStringLiteral("DNS:wrong.test") };
        }
        // SelfSigned breaks out of the switch to here: with no dates and no CA, it takes the
        // constructor's short path.
        return { QStringLiteral("127.0.0.1"), QStringLiteral("IP:127.0.0.1,DNS:localhost") };
    }

    explicit TestCertificate(Kind kind = Kind::SelfSigned) : TestCertificate(detailsOf(kind)) { }

    explicit TestCertificate(const Details &details)
    {
        if (!m_dir.isValid())
            return;
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        QStringList names;
        if (!details.names.isEmpty())
            names << QStringLiteral("-addext") << QStringLiteral("subjectAltName=") + details.names;
        // One date alone is enough to leave the short path, as is issued without any date.
        const bool dated = !details.start.isEmpty() || !details.end.isEmpty();
        if (!dated && !details.issued) {
            if (!run(QStringList { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                   "-out", cert, "-days", "30", "-subj",
                                   "/CN=" + details.commonName }
                     + names))
                return;
        } else if (!issue(details, key, cert, names)) {
            return;
        }
        QFile keyFile(key);
        QFile certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return;
        m_key = QSslKey(keyFile.readAll(), QSsl::Rsa);
        // "openssl ca" writes a readable dump ahead of the PEM block; the parser skips to the
        // block. Data it cannot parse gives an empty list, and the certificate stays null.
        const QList<QSslCertificate> certs = QSslCertificate::fromData(certFile.readAll());
        if (!certs.isEmpty())
            m_certificate = certs.constFirst();
    }

    bool isValid() const { return !m_key.isNull() && !m_certificate.isNull(); }
    const QSslKey &key() const { return m_key; }
    const QSslCertificate &certificate() const { return m_certificate; }

private:
    // openssl req cannot date a certificate in the past, nor have it issued by another;
    // a one-file CA can.
    bool issue(const Details &details, const QString &key, const QString &cert,
               const QStringList &names)
    {
        const QString csr = m_dir.filePath(QStringLiteral("req.pem"));
        const QString conf = m_dir.filePath(QStringLiteral("ca.cnf"));
        QFile config(conf);
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // Without copy_extensions=copy the CA would drop the request's subjectAltName, and the
        // names would never reach the certificate. The policy demands a common name.
        config.write(QStringLiteral("[ca]\ndefault_ca=d\n[d]\ndir=%1\ndatabase=%1/index.txt\n"
                                    "new_certs_dir=%1\nserial=%1/serial\ndefault_md=sha256\n"
                                    "policy=p\ncopy_extensions=copy\n[p]\ncommonName=supplied\n")
                         .arg(m_dir.path())
                         .toUtf8());
        // Closing writes out what is buffered, so that openssl reads the whole file.
        config.close();
        // The CA needs its database to exist, though it may be empty: opening for writing creates
        // it.
        QFile(m_dir.filePath(QStringLiteral("index.txt"))).open(QIODevice::WriteOnly);
        QFile serial(m_dir.filePath(QStringLiteral("serial")));
        if (!serial.open(QIODevice::WriteOnly))
            return false;
        serial.write("01\n");
        serial.close();
        if (!run(QStringList { "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                               "-out", csr, "-subj", "/CN=" + details.commonName }
                 + names))
            return false;
        // With "-batch" openssl signs without asking for confirmation, which nobody here would
        // answer.
        QStringList sign { "ca", "-batch", "-config", conf, "-in", csr, "-out", cert };
        if (details.issued) {
            const QString caKey = m_dir.filePath(QStringLiteral("ca-key.pem"));
            const QString caCert = m_dir.filePath(QStringLiteral("ca-cert.pem"));
            // The CA's certificate stays in its own file: certificate() gives only the one it
            // issued, so the issuer is unknown to whoever receives it.
            if (!run({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out",
                       caCert, "-days", "30", "-subj", "/CN=Kelvane Test CA" }))
                return false;
            sign << "-cert" << caCert << "-keyfile" << caKey;
        } else {
            // Signed with the key that made the request, so issuer and subject are the same.
            sign << "-selfsign"
                 << "-keyfile" << key;
        }
        if (details.start.isEmpty() && details.end.isEmpty())
            sign << "-days"
                 << "30";
        if (!details.start.isEmpty())
            sign << "-startdate" << details.start;
        if (!details.end.isEmpty())
            sign << "-enddate" << details.end;
        return run(sign);
    }

    static bool run(const QStringList &arguments)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        // Also false when openssl could not be started. After a timeout, QProcess's destructor
        // kills the process.
        if (!openssl.waitForFinished(60000)) {
            qWarning("openssl did not finish");
            return false;
        }
        if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
            qWarning("openssl %s: %s", qPrintable(arguments.constFirst()),
                     openssl.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // Removes the directory, with the key files in it, when the object goes; the parsed key and
    // certificate do not depend on it.
    QTemporaryDir m_dir;
    QSslKey m_key;
    QSslCertificate m_certificate;
};

} // namespace kelvane::test
