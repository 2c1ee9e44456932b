#include "core/downloadname.h"

#include <QLocale>

#include <cerrno>

namespace kelvane {
namespace {

// Characters that belong in no file name a page hands us: control and format characters
// (bidirectional overrides that turn "gpj.exe" round among them), line and paragraph
// separators, and halves of a character that has lost its other half.
bool dropped(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The first characters of text that fit in bytes of UTF-8, never half a character.
QString leftBytes(const QString &text, qsizetype bytes)
{
    qsizetype end = 0;
    qsizetype used = 0;
    while (end < text.size()) {
        const qsizetype width = text.at(end).isHighSurrogate() ? 2 : 1;
        const qsizetype size = utf8Size(QStringView(text).mid(end, width));
        if (used + size > bytes)
            break;
        used += size;
        end += width;
    }
    return text.left(end);
}

// Dots and blanks off the front, blanks off the end.
QString trimmedName(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && (text.at(begin) == u'.' || text.at(begin).isSpace()))
        ++begin;
    return text.mid(begin).trimmed();
}

} // namespace

QString downloadFileName(const QString &suggested)
{
    QString clean;
    clean.reserve(suggested.size());
    for (qsizetype i = 0; i < suggested.size(); ++i) {
        const QChar c = suggested.at(i);
        if (c.isHighSurrogate() && i + 1 < suggested.size()
            && suggested.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, suggested.at(i + 1));
            if (!dropped(code))
                clean.append(suggested.mid(i, 2));
            ++i;
        } else if (!dropped(c.unicode())) {
            clean.append(c);
        }
    }

    // The last component that holds anything: "a/b/" names "b".
    qsizetype end = clean.size();
    while (end > 0 && isSeparator(clean.at(end - 1)))
        --end;
    qsizetype begin = end;
    while (begin > 0 && !isSeparator(clean.at(begin - 1)))
        --begin;
    QString name = trimmedName(clean.mid(begin, end - begin));
    if (name.isEmpty())
        return QStringLiteral("download");
    if (utf8Size(name) <= maxDownloadNameBytes)
        return name;

    // Too long: the stem is cut and the extension kept, unless the extension is no
    // extension but most of the name.
    constexpr qsizetype longestExtension = 32;
    const qsizetype dot = name.lastIndexOf(u'.');
    QString extension = dot > 0 ? name.mid(dot) : QString();
    if (utf8Size(extension) > longestExtension)
        extension.clear();
    const QString stem = extension.isEmpty() ? name : name.left(dot);
    return leftBytes(stem, maxDownloadNameBytes - utf8Size(extension)).trimmed() + extension;
}

QString downloadSizeText(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1024) {
        // Russian counts "2 байта", "5 байт", "21 байт", "22 байта", "12 байт".
        const qint64 last = bytes % 10;
        const qint64 lastTwo = bytes % 100;
        const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
        return QString::number(bytes) + (few ? QStringLiteral(" байта") : QStringLiteral(" байт"));
    }
    static const QString units[] = { QStringLiteral("КБ"), QStringLiteral("МБ"),
                                     QStringLiteral("ГБ"), QStringLiteral("ТБ") };
    double value = double(bytes) / 1024;
    int unit = 0;
    // 1023.96 KiB shows as "1,0 МБ", not "1024,0 КБ".
    while (value >= 1023.95 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QLocale(QLocale::Russian, QLocale::Russia).toString(value, 'f', 1) + u' ' + units[unit];
}

int downloadInterruptForError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return DownloadInterrupt::FileAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return DownloadInterrupt::FileNoSpace;
    case ENAMETOOLONG:
        return DownloadInterrupt::FileNameTooLong;
    case EFBIG:
        return DownloadInterrupt::FileTooLarge;
    default:
        return DownloadInterrupt::FileFailed;
    }
}

QString downloadFailureText(int reason)
{
    using R = DownloadInterrupt;
    switch (reason) {
    case R::FileFailed:
        return QStringLiteral("не удалось записать файл");
    case R::FileAccessDenied:
        return QStringLiteral("нет прав на запись в эту папку");
    case R::FileNoSpace:
        return QStringLiteral("на диске нет места");
    case R::FileNameTooLong:
        return QStringLiteral("слишком длинное имя файла");
    case R::FileTooLarge:
        return QStringLiteral("файл слишком велик для этого диска");
    case R::FileVirusInfected:
        return QStringLiteral("в файле найден вирус");
    case R::FileTransientError:
        return QStringLiteral("временная ошибка записи, попробуйте ещё раз");
    case R::FileBlocked:
        return QStringLiteral("загрузка файла запрещена");
    case R::FileSecurityCheckFailed:
        return QStringLiteral("файл не прошёл проверку безопасности");
    case R::FileTooShort:
        return QStringLiteral("файл короче, чем ожидалось");
    case R::FileHashMismatch:
        return QStringLiteral("файл пришёл искажённым");
    case R::NetworkFailed:
        return QStringLiteral("сбой сети");
    case R::NetworkTimeout:
        return QStringLiteral("сеть не отвечает");
    case R::NetworkDisconnected:
        return QStringLiteral("нет связи с сетью");
    case R::NetworkServerDown:
        return QStringLiteral("сервер недоступен");
    case R::NetworkInvalidRequest:
        return QStringLiteral("недопустимый запрос");
    case R::ServerFailed:
        return QStringLiteral("ошибка сервера");
    case R::ServerNoRange:
        return QStringLiteral("сервер не может продолжить загрузку с места обрыва");
    case R::ServerBadContent:
        return QStringLiteral("на сервере нет такого файла");
    case R::ServerUnauthorized:
        return QStringLiteral("сервер требует входа");
    case R::ServerCertProblem:
        return QStringLiteral("ошибка сертификата сервера");
    case R::ServerForbidden:
        return QStringLiteral("сервер отказал в доступе");
    case R::ServerUnreachable:
        return QStringLiteral("сервер не найден");
    case R::ServerLengthMismatch:
        return QStringLiteral("сервер передал файл не полностью");
    case R::ServerCrossOriginRedirect:
        return QStringLiteral("сервер перенаправил загрузку на другой сайт");
    case R::UserCanceled:
        return QStringLiteral("отменено");
    case R::UserShutdown:
        return QStringLiteral("программа закрыта");
    case R::Crash:
        return QStringLiteral("сбой программы");
    default:
        return QStringLiteral("неизвестная ошибка");
    }
}

QStringList partialDownloadNames(const QString &target)
{
    QStringList names { target + QStringLiteral(".download") };
    for (int n = 1; n <= 100; ++n)
        names << target + QStringLiteral(" (%1).download").arg(n);
    return names;
}

} // namespace kelvane
