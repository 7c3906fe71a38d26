// Start-up: the application object, its title, the one main window, the event loop.
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Form_main.h"
#include "Ui_app.h"

namespace {

// What Qt says while it connects to the display, held back until it is known whether the
// program can start: a program without a display says so in one line of its own.
struct HeldMessage {
  QtMsgType type;
  int line;
  QString text;
  QByteArray file, function, category;
};
QList<HeldMessage>* heldMessages = nullptr;

bool KoreanLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::strncmp(value, "ko", 2) == 0;
  }
  return false;
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const char* line = KoreanLocale() ? "tesvirk: 화면(디스플레이)을 열 수 없습니다.\n"
                                      : "tesvirk: cannot open a display\n";
    std::fputs(line, stderr);
    std::fflush(stderr);
    ::_exit(1);
  }
  heldMessages->push_back(
      {type, context.line, text, context.file, context.function, context.category});
}

}  // namespace

int main(int argc, char** argv) {
  // Qt takes its own options (-platform and the like) from the command line and leaves the
  // rest: a font file to open, as a file manager or the desktop entry names it.
  QList<HeldMessage> held;
  heldMessages = &held;
  const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
  TApplication application(argc, argv);
  qInstallMessageHandler(previous);
  heldMessages = nullptr;
  const std::vector<std::string> named(argv + 1, argv + argc);
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(message.file.constData(), message.line,
                                     message.function.constData(), message.category.constData());
    qt_message_output(message.type, context, message.text);
  }

  try {
    application.Initialize();
    application.Title = QStringLiteral("Tesvirk");
    TMainWin window;
    MainWin = &window;
    window.show();
    if (!named.empty())
      QTimer::singleShot(0, &window, [&] { Shielded([&] { window.OpenNamed(named); }); });
    application.exec();
    MainWin = nullptr;
  } catch (...) {
    MainWin = nullptr;
    application.ShowCurrentException();
  }
  return 0;
}
