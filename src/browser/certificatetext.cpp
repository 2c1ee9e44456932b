#include "browser/certificatetext.h"

#include "core/address.h"

#include <QHostAddress>
#include <QLocale>
#include <QMap>

namespace kelvane {
namespace {

// "1 февраля 2020 г."
QString shownDate(const QDateTime &date)
{
    return QLocale(QLocale::Russian)
        .toString(date.toLocalTime().date(), QStringLiteral("d MMMM yyyy 'г.'"));
}

// Whether the certificate was made for this host: by its DNS names (a "*." stands for
// one label) or its IP addresses. Browsers no longer read the common name.
bool namesHost(const QSslCertificate &certificate, const QString &host)
{
    const auto names = certificate.subjectAlternativeNames();
    const QHostAddress address(host);
    if (!address.isNull()) {
        for (const QString &ip : names.values(QSsl::IpAddressEntry)) {
            if (QHostAddress(ip) == address)
                return true;
        }
        return false;
    }
    for (const QString &name : names.values(QSsl::DnsEntry)) {
        if (name.compare(host, Qt::CaseInsensitive) == 0)
            return true;
        if (name.startsWith(QLatin1String("*."))) {
            const qsizetype dot = host.indexOf(QLatin1Char('.'));
            if (dot > 0 && host.mid(dot).compare(name.mid(1), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QString namesOf(const QSslCertificate &certificate)
{
    const auto names = certificate.subjectAlternativeNames();
    QStringList all = names.values(QSsl::DnsEntry) + names.values(QSsl::IpAddressEntry);
    if (all.isEmpty())
        all = certificate.subjectInfo(QSslCertificate::CommonName);
    return all.join(QLatin1String(", "));
}

} // namespace

QStringList certificateProblems(QWebEngineCertificateError::Type type,
                                const QList<QSslCertificate> &chain, const QUrl &url,
                                const QDateTime &now)
{
    enum Kind { Issuer, Name, Date, Other };
    QMap<Kind, QString> found;
    // What the certificate itself shows says more than the engine's one reason, which
    // is only the first of them.
    if (!chain.isEmpty()) {
        const QSslCertificate &leaf = chain.constFirst();
        if (leaf.expiryDate().isValid() && leaf.expiryDate() < now)
            found[Date] = QStringLiteral("Срок действия сертификата истёк %1")
                              .arg(shownDate(leaf.expiryDate()));
        else if (leaf.effectiveDate().isValid() && leaf.effectiveDate() > now)
            found[Date] = QStringLiteral("Срок действия сертификата ещё не начался: он начнётся %1")
                              .arg(shownDate(leaf.effectiveDate()));
        // A certificate names hosts in their ASCII form.
        const QString host = url.host(QUrl::FullyEncoded);
        if (!host.isEmpty() && !namesHost(leaf, host))
            found[Name] = QStringLiteral("Сертификат выдан для другого адреса (%1), а не для %2.")
                              .arg(namesOf(leaf), shownHost(url));
        if (leaf.isSelfSigned())
            found[Issuer] = QStringLiteral("Сертификат самозаверенный: его не выдал никто, "
                                           "кому можно доверять.");
    }
    switch (type) {
    case QWebEngineCertificateError::CertificateAuthorityInvalid:
        if (!found.contains(Issuer))
            found[Issuer] = QStringLiteral("Сертификат выдан неизвестным издателем, которому "
                                           "нельзя доверять.");
        break;
    case QWebEngineCertificateError::CertificateCommonNameInvalid:
    case QWebEngineCertificateError::CertificateNonUniqueName:
    case QWebEngineCertificateError::CertificateNameConstraintViolation:
        if (!found.contains(Name))
            found[Name] = QStringLiteral("Сертификат выдан для другого адреса, а не для %1.")
                              .arg(shownHost(url));
        break;
    case QWebEngineCertificateError::CertificateDateInvalid:
        if (!found.contains(Date))
            found[Date] = QStringLiteral("Срок действия сертификата истёк или ещё не начался.");
        break;
    case QWebEngineCertificateError::CertificateRevoked:
        found[Other] = QStringLiteral("Издатель отозвал этот сертификат: он больше не действует.");
        break;
    case QWebEngineCertificateError::CertificateNoRevocationMechanism:
    case QWebEngineCertificateError::CertificateUnableToCheckRevocation:
        found[Other] = QStringLiteral("Невозможно проверить, не отозван ли сертификат.");
        break;
    case QWebEngineCertificateError::CertificateWeakSignatureAlgorithm:
    case QWebEngineCertificateError::CertificateWeakKey:
        found[Other] = QStringLiteral("Сертификат защищён слишком слабым ключом или алгоритмом.");
        break;
    case QWebEngineCertificateError::CertificateValidityTooLong:
        found[Other] = QStringLiteral("Срок действия сертификата слишком долог.");
        break;
    case QWebEngineCertificateError::SslObsoleteVersion:
        found[Other] = QStringLiteral("Сайт защищает соединение устаревшим способом.");
        break;
    default:
        found[Other] = QStringLiteral("Сертификат недействителен.");
        break;
    }
    return found.values();
}

QString certificateText(QWebEngineCertificateError::Type type, const QList<QSslCertificate> &chain,
                        const QUrl &url, const QDateTime &now, bool overridable)
{
    QStringList lines {
        QStringLiteral("Сертификат сайта %1 не прошёл проверку:").arg(shownHost(url)),
    };
    for (const QString &problem : certificateProblems(type, chain, url, now))
        lines << QStringLiteral("— ") + problem;
    lines << (overridable
                  ? QStringLiteral("Кто-то может выдавать себя за этот сайт, чтобы прочесть или "
                                   "подменить то, что вы ему отправляете. Страница не открыта.")
                  : QStringLiteral("Эту страницу открыть нельзя."));
    return lines.join(QLatin1Char('\n'));
}

} // namespace kelvane
