#include "browser/certificatetext.h"

#include "support/certificate.h"

#include <QtTest>

#include <map>
#include <memory>

using namespace kelvane;
using kelvane::test::TestCertificate;
using Error = QWebEngineCertificateError;

Q_DECLARE_METATYPE(QWebEngineCertificateError::Type)

// What a refused certificate's question says, from certificates made for the purpose:
// the engine's reason and what the certificate itself shows, without the engine.
class TestCertificateText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void problems_data();
    void problems();
    void text_data();
    void text();

private:
    QList<QSslCertificate> chain(const QString &name) const;

    std::map<QString, std::unique_ptr<TestCertificate>> m_certificates;
};

namespace {

// Valid through January 2020, from noon to noon, so that the dates shown are the same in
// any time zone but the farthest.
const QString start = QStringLiteral("20200101120000Z");
const QString end = QStringLiteral("20200201120000Z");

QDateTime at(const char *utc)
{
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
}

const QString selfSigned =
    QStringLiteral("Сертификат самозаверенный: его не выдал никто, кому можно доверять.");
const QString unknownIssuer =
    QStringLiteral("Сертификат выдан неизвестным издателем, которому нельзя доверять.");
const QString expired = QStringLiteral("Срок действия сертификата истёк 1 февраля 2020 г.");

} // namespace

void TestCertificateText::initTestCase()
{
    // Made once: openssl takes a while over each key.
    const std::map<QString, TestCertificate::Details> made {
        { QStringLiteral("self-signed"),
          { QStringLiteral("localhost"), QStringLiteral("DNS:localhost,IP:127.0.0.1,IP:::1"), start,
            end } },
        { QStringLiteral("issued"),
          { QStringLiteral("example.org"), QStringLiteral("DNS:*.example.test,DNS:example.org"),
            start, end, true } },
        { QStringLiteral("common name only"),
          { QStringLiteral("old.test"), QString(), start, end } },
        // "аррӏе.com", in Cyrillic letters that pass for "apple.com".
        { QStringLiteral("look-alike"),
          { QStringLiteral("xn--80ak6aa92e.com"), QStringLiteral("DNS:xn--80ak6aa92e.com"), start,
            end } },
    };
    for (const auto &[name, details] : made) {
        auto certificate = std::make_unique<TestCertificate>(details);
        QVERIFY2(certificate->isValid(), qPrintable(name));
        m_certificates[name] = std::move(certificate);
    }
    // What the rows rest on: only one of them was issued by somebody else.
    QVERIFY(chain(QStringLiteral("self-signed")).constFirst().isSelfSigned());
    QVERIFY(!chain(QStringLiteral("issued")).constFirst().isSelfSigned());
}

QList<QSslCertificate> TestCertificateText::chain(const QString &name) const
{
    const auto found = m_certificates.find(name);
    if (found == m_certificates.end())
        return {};
    return { found->second->certificate() };
}

void TestCertificateText::problems_data()
{
    QTest::addColumn<Error::Type>("type");
    QTest::addColumn<QString>("certificate"); // empty: the engine gave no chain
    QTest::addColumn<QString>("url");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("expected");

    const QDateTime during = at("2020-01-15T12:00:00Z");
    const QDateTime after = at("2020-03-01T12:00:00Z");

    // Who issued it.
    QTest::newRow("self-signed, by its IP address")
        << Error::CertificateAuthorityInvalid << "self-signed"
        << "https://127.0.0.1:8443/" << during << QStringList { selfSigned };
    QTest::newRow("self-signed, by its name")
        << Error::CertificateAuthorityInvalid << "self-signed"
        << "https://localhost/" << during << QStringList { selfSigned };
    QTest::newRow("self-signed, by its IPv6 address")
        << Error::CertificateAuthorityInvalid << "self-signed"
        << "https://[::1]:8443/" << during << QStringList { selfSigned };
    QTest::newRow("issued by somebody unknown")
        << Error::CertificateAuthorityInvalid << "issued"
        << "https://a.example.test/" << during << QStringList { unknownIssuer };

    QTest::newRow("issued, by its second name")
        << Error::CertificateAuthorityInvalid << "issued"
        << "https://example.org/" << during << QStringList { unknownIssuer };

    // The names it was made for, shown as Qt lists them: DNS names before addresses, each
    // kind last first.
    QTest::newRow("another host")
        << Error::CertificateCommonNameInvalid << "issued"
        << "https://wrong.test/" << during
        << QStringList { "Сертификат выдан для другого адреса (example.org, *.example.test), а "
                         "не для wrong.test." };
    QTest::newRow("a star stands for one label only")
        << Error::CertificateCommonNameInvalid << "issued"
        << "https://b.a.example.test/" << during
        << QStringList { "Сертификат выдан для другого адреса (example.org, *.example.test), а "
                         "не для b.a.example.test." };
    QTest::newRow("a star stands for no label")
        << Error::CertificateCommonNameInvalid << "issued"
        << "https://example.test/" << during
        << QStringList { "Сертификат выдан для другого адреса (example.org, *.example.test), а "
                         "не для example.test." };
    QTest::newRow("without other names, the common name is shown")
        << Error::CertificateCommonNameInvalid << "common name only"
        << "https://127.0.0.1/" << during
        << QStringList { selfSigned,
                         "Сертификат выдан для другого адреса (old.test), а не для 127.0.0.1." };

    // A host by the address box's rules: a look-alike name in its ASCII form, as the
    // certificate names it too; a Cyrillic one that cannot pass for another in letters.
    QTest::newRow("made for a look-alike name, by that name")
        << Error::CertificateAuthorityInvalid << "look-alike"
        << "https://xn--80ak6aa92e.com/" << during << QStringList { selfSigned };
    QTest::newRow("another host, a look-alike name")
        << Error::CertificateCommonNameInvalid << "issued"
        << "https://xn--80ak6aa92e.com/" << during
        << QStringList { "Сертификат выдан для другого адреса (example.org, *.example.test), а "
                         "не для xn--80ak6aa92e.com." };
    QTest::newRow("no chain: a look-alike name")
        << Error::CertificateCommonNameInvalid << ""
        << "https://xn--80ak6aa92e.com/" << during
        << QStringList { "Сертификат выдан для другого адреса, а не для xn--80ak6aa92e.com." };
    QTest::newRow("no chain: a Cyrillic name")
        << Error::CertificateCommonNameInvalid << ""
        << "https://xn--e1afmkfd.xn--p1ai/" << during
        << QStringList { "Сертификат выдан для другого адреса, а не для пример.рф." };

    // Its dates.
    QTest::newRow("expired") << Error::CertificateDateInvalid << "issued"
                             << "https://a.example.test/" << after << QStringList { expired };
    QTest::newRow("its last second") << Error::CertificateDateInvalid << "issued"
                                     << "https://a.example.test/" << at("2020-02-01T12:00:00Z")
                                     << QStringList { "Срок действия сертификата истёк или ещё не "
                                                      "начался." };
    QTest::newRow("not yet begun")
        << Error::CertificateDateInvalid << "issued"
        << "https://a.example.test/" << at("2019-12-01T12:00:00Z")
        << QStringList { "Срок действия сертификата ещё не начался: он начнётся 1 января 2020 г." };

    // The engine names one reason; the certificate shows all, issuer first.
    QTest::newRow("everything wrong at once")
        << Error::CertificateDateInvalid << "self-signed"
        << "https://wrong.test/" << after
        << QStringList { selfSigned,
                         "Сертификат выдан для другого адреса (localhost, ::1, 127.0.0.1), а не "
                         "для wrong.test.",
                         expired };
    QTest::newRow("revoked, and expired too")
        << Error::CertificateRevoked << "issued"
        << "https://a.example.test/" << after
        << QStringList { expired, "Издатель отозвал этот сертификат: он больше не действует." };

    // Without a chain, the engine's reason alone.
    QTest::newRow("no chain: unknown issuer")
        << Error::CertificateAuthorityInvalid << ""
        << "https://a.test/" << during << QStringList { unknownIssuer };
    QTest::newRow("no chain: another host")
        << Error::CertificateCommonNameInvalid << ""
        << "https://a.test/" << during
        << QStringList { "Сертификат выдан для другого адреса, а не для a.test." };
    QTest::newRow("no chain: dates")
        << Error::CertificateDateInvalid << ""
        << "https://a.test/" << during
        << QStringList { "Срок действия сертификата истёк или ещё не начался." };
    QTest::newRow("no chain: revocation unknown")
        << Error::CertificateUnableToCheckRevocation << ""
        << "https://a.test/" << during
        << QStringList { "Невозможно проверить, не отозван ли сертификат." };
    QTest::newRow("no chain: weak key")
        << Error::CertificateWeakKey << ""
        << "https://a.test/" << during
        << QStringList { "Сертификат защищён слишком слабым ключом или алгоритмом." };
    QTest::newRow("no chain: valid too long")
        << Error::CertificateValidityTooLong << ""
        << "https://a.test/" << during
        << QStringList { "Срок действия сертификата слишком долог." };
    QTest::newRow("no chain: obsolete protocol")
        << Error::SslObsoleteVersion << ""
        << "https://a.test/" << during
        << QStringList { "Сайт защищает соединение устаревшим способом." };
    QTest::newRow("no chain: a reason without words of its own")
        << Error::CertificateTransparencyRequired << ""
        << "https://a.test/" << during << QStringList { "Сертификат недействителен." };
}

void TestCertificateText::problems()
{
    QFETCH(Error::Type, type);
    QFETCH(QString, certificate);
    QFETCH(QString, url);
    QFETCH(QDateTime, now);
    QFETCH(QStringList, expected);
    const QList<QSslCertificate> certificates =
        certificate.isEmpty() ? QList<QSslCertificate>() : chain(certificate);
    QVERIFY(certificate.isEmpty() || !certificates.isEmpty());
    QCOMPARE(certificateProblems(type, certificates, QUrl(url), now), expected);
}

void TestCertificateText::text_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("overridable");
    QTest::addColumn<QString>("expected");
    const QString first = QStringLiteral("Сертификат сайта 127.0.0.1 не прошёл проверку:\n— ")
        + selfSigned + QStringLiteral("\n");
    const QString anyway = QStringLiteral("Кто-то может выдавать себя за этот сайт, чтобы прочесть "
                                          "или подменить то, что вы ему отправляете. Страница не "
                                          "открыта.");
    QTest::newRow("may be opened anyway")
        << "self-signed"
        << "https://127.0.0.1:8443/secret" << true << first + anyway;
    QTest::newRow("may not") << "self-signed"
                             << "https://127.0.0.1:8443/secret" << false
                             << first + "Эту страницу открыть нельзя.";
    QTest::newRow("a look-alike name, in ASCII")
        << "look-alike"
        << "https://аррӏе.com:8443/" << true
        << "Сертификат сайта xn--80ak6aa92e.com не прошёл проверку:\n— " + selfSigned + "\n"
            + anyway;
}

void TestCertificateText::text()
{
    QFETCH(QString, certificate);
    QFETCH(QString, url);
    QFETCH(bool, overridable);
    QFETCH(QString, expected);
    QCOMPARE(certificateText(Error::CertificateAuthorityInvalid, chain(certificate), QUrl(url),
                             at("2020-01-15T12:00:00Z"), overridable),
             expected);
}

QTEST_GUILESS_MAIN(TestCertificateText)
#include "tst_certificatetext.moc"
