// The application object: title, message boxes, and the last stop for exceptions.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

// The answers to "바뀐 내용을 저장할까요?".
enum class TSaveAnswer { Save, Discard, Cancel };

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Loads Qt's own Korean texts for its stock dialogs and buttons, and routes the font
  // store's notices into MessageBox.
  void Initialize();

  // Caption of the boxes the application shows on its own behalf.
  QString Title;

  // A modal box with `text` under `caption` and one OK button; returns the button's code.
  int MessageBox(const QString& text, const QString& caption);
  // A modal question with 예 and 아니요, 아니요 the default; true when 예 was chosen.
  bool Question(const QString& text, const QString& caption);
  // A modal question with 저장, 저장 안 함 and 취소, 저장 the default and Escape 취소.
  TSaveAnswer AskToSave(const QString& text, const QString& caption);
  // When set, AskToSave asks this instead of a person, so that a test never waits on the box.
  std::function<TSaveAnswer(const QString& text)> SaveResponder;
  // Shows what `error` says in a modal box with the error icon, captioned with Title.
  void ShowException(const std::exception& error);
  // The same for the exception being handled, whatever its type; called in a catch block.
  void ShowCurrentException() noexcept;

  // Qt cannot carry an exception through its event loop: each one stops here, is shown,
  // and the loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

// The one application object, while it exists.
extern TApplication* Application;

// Runs a handler so that nothing it throws unwinds through Qt's own frames: it is shown
// here, and the event that ran the handler ends normally.
template <typename Handler>
void Shielded(Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    if (Application != nullptr) Application->ShowCurrentException();
  }
}
