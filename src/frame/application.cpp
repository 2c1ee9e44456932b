#include "frame/application.h"

#include "core/codepage.h"
#include "frame/about.h"
#include "frame/mainform.h"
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

} // namespace

// The graphics context the web views share is made with the engine (EngineLoader), not
// here: made by the application object, it would hold the frame's first paint back.
Application::Application(int &argc, char **argv) : QApplication(argc, argv)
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

std::unique_ptr<Windows> createFrameFirst()
{
    auto windows = std::make_unique<Windows>();
    windows->MainForm = std::make_unique<TMainForm>();
    TMainForm *frame = windows->MainForm.get();
    frame->setLateWindows([owner = windows.get(), frame] {
        owner->AboutBox = std::make_unique<TAboutBox>(frame);
        frame->setAboutBox(owner->AboutBox.get());
        owner->Form2 = std::make_unique<TForm2>([frame] { return frame->runOpenDialog(); });
        frame->setTextWindow(owner->Form2.get());
    });
    return windows;
}

std::unique_ptr<Windows> createWindows()
{
    auto windows = createFrameFirst();
    // The command that needs one of them first makes them all.
    windows->MainForm->makeLateWindows();
    return windows;
}

} // namespace kelvane
