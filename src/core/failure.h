#pragma once

#include <QString>

#include <exception>

namespace kelvane {

// Every failure in the program carries the text the user is shown.
class Failure : public std::exception
{
public:
    explicit Failure(QString text);

    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The texts of the line-list failures, each with its argument filled in.
Failure openFailure(const QString &fileName);
Failure createFailure(const QString &fileName);
Failure writeFailure();
Failure indexFailure(qsizetype index);
Failure insertFailure();

} // namespace kelvane
