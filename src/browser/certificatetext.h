#pragma once

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineCertificateError>

// What the user reads of a certificate the engine refused. None of it needs a window, so
// it lives here and is tested alone.
namespace kelvane {

// What the certificate has wrong, each a sentence: the engine's reason, completed by what
// the certificate itself shows at `now` (its dates, the names it was made for, whether
// anybody issued it), in that order: issuer, name, dates, anything else.
QStringList certificateProblems(QWebEngineCertificateError::Type type,
                                const QList<QSslCertificate> &chain, const QUrl &url,
                                const QDateTime &now);

// The whole text of the question: which site, a line "— " for each problem, and what that
// means for the page, which the user may open anyway only if `overridable`.
QString certificateText(QWebEngineCertificateError::Type type, const QList<QSslCertificate> &chain,
                        const QUrl &url, const QDateTime &now, bool overridable);

} // namespace kelvane
