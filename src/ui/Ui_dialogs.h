// The open and save dialogs: Qt's own file dialog, the same on every desktop.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

class TFileDialog : public QObject {
  Q_OBJECT

 public:
  // OpenMany picks one or more existing files.
  enum TKind { Open, Save, OpenMany };

  // `filter` lists names and patterns separated by '|': "name|*.ext|name|*.ext".
  TFileDialog(QWidget* owner, const QString& name, TKind kind, const QString& title,
              const QString& filter, int filterIndex, const QString& defaultExt);

  // Shows the dialog modally, starting from the last accepted name and filter entry. True
  // when the user accepts; FileName and FilterIndex then hold the choice.
  bool Execute();

  // The accepted file's full path, in the bytes the file system knows it by.
  std::string FileName;
  // Every file accepted by an OpenMany dialog, FileName the first.
  std::vector<std::string> FileNames;
  // The chosen filter entry, counted from 1.
  int FilterIndex;

  // When set, Execute asks this instead of a person, so that tests never wait on a dialog.
  std::function<bool(TFileDialog&)> Responder;

  // The Qt dialog, made on first use and kept while the window lives.
  QFileDialog* Dialog();

 private:
  // The extension of filter entry `entry`'s first pattern, or the default one.
  QString SuffixOf(const QString& entry) const;

  QWidget* owner_;
  TKind kind_;
  QString title_;
  QStringList nameFilters_;
  QString defaultExt_;
  QPointer<QFileDialog> dialog_;
};

// The bytes of `path` as the file system names it. A name whose bytes are not UTF-8 reaches
// Qt with those bytes replaced; they are found again in the folder that holds the entry.
std::string NativeFileName(const QString& path);

// `path` with "." and `extension` added when nothing exists under `path` and its last part
// has no extension; otherwise `path` as it is.
std::string WithDefaultExtension(const std::string& path, const QString& extension);
