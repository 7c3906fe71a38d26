#include "ui_test_util.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void OnNextModal(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    // The modal window is the context: should it be gone already, nothing fires into the
    // next one.
    QTimer::singleShot(0, modal, [modal, act] { act(modal); });
  });
  poll->start();
}

void Accept(TFileDialog* dialog, const std::string& fileName, int filterIndex) {
  dialog->Responder = [fileName, filterIndex](TFileDialog& d) {
    d.FileName = fileName;
    d.FilterIndex = filterIndex;
    return true;
  };
}

void Cancel(TFileDialog* dialog) {
  dialog->Responder = [](TFileDialog&) { return false; };
}

SaveAnswers::SaveAnswers(TSaveAnswer otherwise)
    : otherwise(otherwise), previous_(Application->SaveResponder) {
  Application->SaveResponder = [this](const QString& text) {
    asked << text;
    if (queued.empty()) return this->otherwise;
    const TSaveAnswer answer = queued.front();
    queued.pop_front();
    return answer;
  };
}

SaveAnswers::~SaveAnswers() {
  Application->SaveResponder = previous_;
}

void WindowFixture::Open() {
  dir_ = std::make_unique<TempDir>();
  notices_ = std::make_unique<NoticeLog>();
  saveAnswers_ = std::make_unique<SaveAnswers>();
  window_ = std::make_unique<TMainWin>();
  MainWin = window_.get();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowFixture::Close() {
  MainWin = nullptr;
  window_.reset();
  saveAnswers_.reset();
  notices_.reset();
  dir_.reset();
  FontStore.Clear();
  // No window may outlive its test.
  for (QWidget* widget : QApplication::topLevelWidgets())
    QVERIFY(!widget->isVisible());
}
