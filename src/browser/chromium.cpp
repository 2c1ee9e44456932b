#include "browser/chromium.h"

#include "core/sandbox.h"

#include <QCoreApplication>

#include <unistd.h>

namespace kelvane {

bool chromiumMayStart()
{
    if (::geteuid() != 0)
        return true;
    std::optional<QString> flags;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    return sandboxSwitchedOff(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), flags,
                              QCoreApplication::arguments());
}

QString chromiumRefusalTitle()
{
    return QStringLiteral("Страницы не показываются");
}

QString chromiumRefusalText()
{
    return QStringLiteral(
        "Kelvane запущен от имени root, а движок страниц под root со включённой песочницей "
        "не запускается: он завершил бы всю программу. Закладки, окно текста и сохранение "
        "файлов работают как обычно. Чтобы видеть страницы, запустите Kelvane от имени "
        "обычного пользователя. Если нужен именно root, задайте перед запуском переменную "
        "окружения QTWEBENGINE_DISABLE_SANDBOX=1; страницы тогда работают без песочницы и "
        "хуже отделены от системы.");
}

} // namespace kelvane
