#include "application.h"
#include "main.h"

int main(int argc, char *argv[])
{
    kelvane::Application app(argc, argv);
    // Every window goes before the application object does.
    const auto windows = kelvane::createWindows();
    windows->MainForm->show();
    return app.exec();
}
