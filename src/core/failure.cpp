#include "core/failure.h"

namespace kelvane {

Failure::Failure(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8())
{
}

Failure openFailure(const QString &fileName)
{
    return Failure(QStringLiteral("Cannot open file %1").arg(fileName));
}

Failure createFailure(const QString &fileName)
{
    return Failure(QStringLiteral("Cannot create file %1").arg(fileName));
}

Failure writeFailure()
{
    return Failure(QStringLiteral("Stream write error"));
}

Failure indexFailure(qsizetype index)
{
    return Failure(QStringLiteral("List index out of bounds (%1)").arg(index));
}

Failure insertFailure()
{
    return Failure(QStringLiteral("Unable to insert a line"));
}

} // namespace kelvane
