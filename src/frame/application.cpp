#include "frame/application.h"

#include "core/codepage.h"
#include "frame/about.h"
#include "frame/mainform.h"
#include "page/downloads.h"
#include "text/textwindow.h"
#include "ui/handlers.h"
#include "ui/icons.h"
#include "ui/language.h"
#include "version.h"

#include <QProxyStyle>

namespace kelvane {
namespace {

// A greyed menu entry still gets highlighted, so that its hint reaches the status bar.
class MenuStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The web views and the frame share one graphics context; Qt WebEngine needs
// this set before the application object exists.
int &prepareApplication(int &argc)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}
} // namespace

Application::Application(int &argc, char **argv) : QApplication(prepareApplication(argc), argv)
{
    setApplicationName(applicationTitle());
    setApplicationVersion(QString::fromLatin1(fileVersion));
    setStyle(new MenuStyle(style()->name()));
    // Every window of ours shows it: the frame, the text window, the boxes.
    setWindowIcon(applicationIcon());
    // Lets the desktop match our windows with kelvane.desktop (its icon, its name).
    setDesktopFileName(QStringLiteral("kelvane"));
    speakRussian(this);
    if (!codepage::isAvailable())
        qWarning("Windows-1251 is not available: non-ASCII text will be shown as Latin-1");
}

Application::~Application() = default;

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Handlers catch their own failures; this is only the last net.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentFailure();
    }
    return false;
}

Windows::Windows() = default;
Windows::~Windows() = default;

std::unique_ptr<Windows> createWindows()
{
    auto windows = std::make_unique<Windows>();
    windows->MainForm = std::make_unique<TMainForm>();
    // Made at the first download: none of it is built before the frame shows.
    windows->MainForm->setDownloadsWindow([owner = windows.get()] {
        if (!owner->Downloads)
            owner->Downloads = std::make_unique<DownloadsWindow>();
        return owner->Downloads.get();
    });
    windows->AboutBox = std::make_unique<TAboutBox>(windows->MainForm.get());
    windows->MainForm->setAboutBox(windows->AboutBox.get());
    TMainForm *frame = windows->MainForm.get();
    windows->Form2 = std::make_unique<TForm2>([frame] { return frame->runOpenDialog(); });
    frame->setTextWindow(windows->Form2.get());
    return windows;
}

} // namespace kelvane
