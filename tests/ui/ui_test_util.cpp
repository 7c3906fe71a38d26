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
