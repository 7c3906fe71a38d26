// Drives the real window in tests without ever waiting for a person.
#pragma once

#include <QString>
#include <QStringList>
#include <QTest>
#include <deque>
#include <functional>
#include <string>

#include <memory>

#include "../common/files.h"
#include "../common/notice_log.h"
#include "Form_main.h"
#include "Ui_app.h"
#include "Ui_dialogs.h"

class QWidget;

// Runs `act` on the next modal window once it is shown (a message box or a dialog inside
// exec()). The call that opens the modal window blocks; `act` must close it.
void OnNextModal(std::function<void(QWidget*)> act);

// Makes the dialog answer as if a person had accepted `fileName` with filter entry
// `filterIndex`, or cancelled.
void Accept(TFileDialog* dialog, const std::string& fileName, int filterIndex = 1);
void Cancel(TFileDialog* dialog);

// Answers "바뀐 내용을 저장할까요?" in place of a person while it lives: the answers queued first,
// then `otherwise`. Every question asked is kept.
class SaveAnswers {
 public:
  explicit SaveAnswers(TSaveAnswer otherwise = TSaveAnswer::Discard);
  ~SaveAnswers();
  SaveAnswers(const SaveAnswers&) = delete;
  SaveAnswers& operator=(const SaveAnswers&) = delete;

  std::deque<TSaveAnswer> queued;
  TSaveAnswer otherwise;
  QStringList asked;

 private:
  std::function<TSaveAnswer(const QString&)> previous_;
};

// A fresh main window for each test function, shown, with a scratch folder of its own and
// the notices captured and unsaved changes let go without a box. Test classes call Open from init()
// and Close from cleanup().
class WindowFixture {
 protected:
  void Open();
  void Close();
  std::string Path(const std::string& name) const { return *dir_ / name; }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<NoticeLog> notices_;
  std::unique_ptr<SaveAnswers> saveAnswers_;
  std::unique_ptr<TMainWin> window_;
};

// Widget tests need the program's own application object (exception box, Korean texts).
#define TESVIRK_WIDGET_TEST_MAIN(TestClass)        \
  int main(int argc, char** argv) {                \
    TApplication application(argc, argv);          \
    application.Initialize();                      \
    application.Title = QStringLiteral("Tesvirk"); \
    TestClass test;                                \
    return QTest::qExec(&test, argc, argv);        \
  }
