#pragma once

class QCoreApplication;

namespace kelvane {

// Qt's own texts and the web engine's in Russian, whatever the system's locale: the
// translations of Qt and of the engine are installed, and Russian becomes the default
// locale, from which the engine takes the language of its own pages (the error pages)
// when it starts. Called before the first page is made; later, the engine keeps the
// language it started with. What follows the user's own locale asks QLocale::system()
// (the bookmark order among them).
void speakRussian(QCoreApplication *app);

} // namespace kelvane
