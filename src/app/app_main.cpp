// Start-up: the application object, its title, the one main window, the event loop.
#include "Form_main.h"
#include "Ui_app.h"

int main(int argc, char** argv) {
  // Qt takes its own options (-platform and the like) from the command line; the program
  // itself reads nothing there, and no file named on it is opened.
  TApplication application(argc, argv);
  try {
    application.Initialize();
    application.Title = QStringLiteral("Tesvirk");
    TMainWin window;
    MainWin = &window;
    window.show();
    application.exec();
    MainWin = nullptr;
  } catch (...) {
    MainWin = nullptr;
    application.ShowCurrentException();
  }
  return 0;
}
