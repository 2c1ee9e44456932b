#include "frame/engineloader.h"

#include "ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QTimer>
#include <QtGui/private/qopenglcontext_p.h>

#include <dlfcn.h>

namespace kelvane {
namespace {

// The library's file, beside the program.
QString libraryFile()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("libkelvane-engine.so"));
}

QtMessageHandler quietPrevious = nullptr;

void dropLateAttributeWarning(QtMsgType type, const QMessageLogContext &context,
                              const QString &message)
{
    // Null only for a moment, while it is being installed.
    if (quietPrevious && !message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        quietPrevious(type, context, message);
}

void deleteShareContext()
{
    QOpenGLContext *context = qt_gl_global_share_context();
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

// The web views and the frame share one graphics context. Qt makes it as the
// application starts when asked to before, which would put the graphics driver's
// start before the frame's first paint; it is made here instead, as Qt would.
void shareGraphicsContext()
{
    if (qt_gl_global_share_context())
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(deleteShareContext);
    // What the views look at; Qt warns that it is late, which it is not for them.
    quietPrevious = qInstallMessageHandler(dropLateAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(quietPrevious);
}

} // namespace

EngineLoader::EngineLoader(QObject *parent) : QObject(parent)
{
}

EngineLoader::~EngineLoader()
{
    // The library stays: objects of its classes may outlive this one until the end.
}

void EngineLoader::start()
{
    if (m_started)
        return;
    m_started = true;
    shareGraphicsContext();
    // Once the events waiting have been handled.
    QTimer::singleShot(0, this, &EngineLoader::finish);
}

BrowserEngine *EngineLoader::engine()
{
    start();
    finish();
    return m_engine.get();
}

void EngineLoader::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    BrowserEngineFactory factory = linkedBrowserEngine();
    if (!factory) {
        // On the GUI thread, as a linked engine's would be: opening the library runs the
        // static initialisers of the forty-odd libraries it brings in (Qt Quick and Qml,
        // WebEngineCore with Chromium's thousand, NSS, Kerberos, codecs). Most keep to
        // themselves or to Qt's locked registries (resources, meta-types, event types);
        // WebEngineCore's reads the share context start() made. But Qt Quick's adds to
        // QAccessible's factories unlocked, which this thread reads while accessibility is
        // on. The load holds this thread about 17 ms; a thread of its own showed neither
        // the frame nor the first page window any sooner.
        void *library = dlopen(QFile::encodeName(libraryFile()).constData(), RTLD_NOW | RTLD_LOCAL);
        if (library)
            factory = reinterpret_cast<BrowserEngineFactory>(dlsym(library, browserEngineEntry));
        if (!factory) {
            showMessage(QStringLiteral("Страницы не показываются: не удалось загрузить движок "
                                       "браузера.\n%1")
                            .arg(QString::fromLocal8Bit(dlerror())));
            return;
        }
    }
    m_engine.reset(factory());
    // Once everything queued so far has run.
    QTimer::singleShot(0, this, [this] {
        if (m_engine)
            m_engine->prepare();
    });
}

} // namespace kelvane
