#include "ui/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kelvane {

void speakRussian(QCoreApplication *app)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The engine reads the default locale as it starts (a "--lang" argument of the
    // program's is not read at all).
    QLocale::setDefault(russian);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &catalogue : { QStringLiteral("qtbase"), QStringLiteral("qtwebengine") }) {
        auto *translator = new QTranslator(app);
        if (translator->load(russian, catalogue, QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace kelvane
