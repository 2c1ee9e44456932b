#pragma once

#include <QApplication>

#include <memory>

class TMainForm;
class TAboutBox;
class TForm2;

namespace kelvane {

// The application object: the program's title, Qt's and the engine's texts in Russian,
// and the last net for a failure that escaped its handler.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;
};

// The windows that live for the whole run, made in the order the program starts them.
// They go in the reverse order: the about box (a child of the frame) leaves the
// frame before the frame would delete it. The text window goes before the frame and
// its page windows: they show it only from a command, which cannot run by then. The
// downloads window, made at the first download, goes with the engine, after the
// frame's page windows, and cancels the downloads still running.
struct Windows
{
    std::unique_ptr<TMainForm> MainForm;
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<TForm2> Form2;

    Windows();
    ~Windows();
};

// Creates the frame (which loads the settings), the about box and the text window, all
// hidden.
std::unique_ptr<Windows> createWindows();
// The same as the program starts: the frame only; the about box and the text window are
// made once it has painted, or when first asked for.
std::unique_ptr<Windows> createFrameFirst();

} // namespace kelvane
