#include "frame/application.h"
#include "frame/mainform.h"

int main(int argc, char *argv[])
{
    kelvane::Application app(argc, argv);
    // Every window goes before the application object does.
    const auto windows = kelvane::createFrameFirst();
    windows->MainForm->show();
    return app.exec();
}
