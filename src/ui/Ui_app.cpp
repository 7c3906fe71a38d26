/*
 * Runs the modal boxes and the display of exceptions for the whole program. The constructor
 * publishes the object through a global pointer, and Initialize, called afterwards, routes notices
 * from SetNoticeSink into the same boxes. An exception that leaves an event handler is caught in
 * notify and rethrown inside ShowCurrentException to learn its type. Each box runs its own event
 * loop, so other events are still delivered while the caller waits.
 */
#include "Ui_app.h"

#include <QAbstractButton>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "_sys_system.h"

TApplication* Application = nullptr;

namespace {

// Raised for anything thrown that is not a std::exception.
class UnknownError final : public std::exception {
 public:
  const char* what() const noexcept override { return "알 수 없는 오류가 발생했습니다."; }
};

// A box that waits for the user shows the ordinary pointer, even in the middle of a load.
class ArrowWhileAsking {
 public:
  ArrowWhileAsking() : busy_(QApplication::overrideCursor() != nullptr) {
    // Qt keeps override cursors on a stack, so this one covers the busy pointer and the destructor
    // uncovers it again. The flag keeps the push and the pop paired even if the busy state changes
    // while the box is open.
    if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~ArrowWhileAsking() {
    if (busy_) QApplication::restoreOverrideCursor();
  }
  ArrowWhileAsking(const ArrowWhileAsking&) = delete;
  ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

 private:
  bool busy_;
};

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  Application = this;
}

TApplication::~TApplication() {
  // The sink's lambda captures this object, so it is taken away before the object goes.
  SetNoticeSink(nullptr);
  Application = nullptr;
}

void TApplication::Initialize() {
  auto* translator = new QTranslator(this);
  if (translator->load(QStringLiteral("qtbase_ko"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(translator);

  SetNoticeSink([this](const char* caption, const char* text) {
    return MessageBox(QString::fromUtf8(text), QString::fromUtf8(caption));
  });
}

int TApplication::MessageBox(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, activeWindow());
  box.setObjectName(QStringLiteral("NoticeBox"));
  ArrowWhileAsking arrow;
  box.exec();
  return IDOK;
}

bool TApplication::Question(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                  activeWindow());
  box.setObjectName(QStringLiteral("QuestionBox"));
  box.button(QMessageBox::Yes)->setText(QStringLiteral("예"));
  box.button(QMessageBox::No)->setText(QStringLiteral("아니요"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  ArrowWhileAsking arrow;
  return box.exec() == QMessageBox::Yes;
}

TSaveAnswer TApplication::AskToSave(const QString& text, const QString& caption) {
  if (SaveResponder) return SaveResponder(text);
  QMessageBox box(QMessageBox::NoIcon, caption, text,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, activeWindow());
  box.setObjectName(QStringLiteral("SaveQuestionBox"));
  box.button(QMessageBox::Save)->setText(QStringLiteral("저장"));
  box.button(QMessageBox::Discard)->setText(QStringLiteral("저장 안 함"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("취소"));
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  ArrowWhileAsking arrow;
  const int answer = box.exec();
  // Escape is tied to Cancel above, so dismissing the box neither saves nor discards.
  return answer == QMessageBox::Save      ? TSaveAnswer::Save
         : answer == QMessageBox::Discard ? TSaveAnswer::Discard
                                          : TSaveAnswer::Cancel;
}

void TApplication::ShowException(const std::exception& error) {
  QMessageBox box(QMessageBox::Critical, Title, QString::fromUtf8(error.what()), QMessageBox::Ok,
                  activeWindow());
  box.setObjectName(QStringLiteral("ExceptionBox"));
  box.exec();
}

void TApplication::ShowCurrentException() noexcept {
  try {
    try {
      // Rethrows the exception being handled; with none active this would end the program. The
      // outer try takes whatever showing the box throws, since a catch clause does not cover its
      // siblings.
      throw;
    } catch (const std::exception& error) {
      ShowException(error);
    } catch (...) {
      ShowException(UnknownError());
    }
  } catch (...) {
    // Nothing is left to tell the user with; the program must go on all the same.
  }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
  }
  // An event whose handler threw is reported to Qt as not handled.
  return false;
}
