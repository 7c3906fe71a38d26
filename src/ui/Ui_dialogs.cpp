#include "Ui_dialogs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <memory>

namespace {

QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
  return filters;
}

// The one entry of `folder` whose name Qt shows as `shown`. When none or several look like
// that, `shown` in UTF-8, which names no existing file: better a notice than the wrong file.
QByteArray FindEntry(const QByteArray& folder, const QString& shown) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), &::closedir);
  QByteArray found;
  int matches = 0;
  while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr) {
    if (QFile::decodeName(entry->d_name) != shown) continue;
    found = QByteArray(entry->d_name);
    ++matches;
  }
  return matches == 1 ? found : QFile::encodeName(shown);
}

}  // namespace

std::string WithDefaultExtension(const std::string& path, const QString& extension) {
  struct stat entry;
  if (extension.isEmpty() || ::lstat(path.c_str(), &entry) == 0) return path;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.find('.', 1) != std::string::npos) return path;
  return path + "." + QFile::encodeName(extension).toStdString();
}

std::string NativeFileName(const QString& path) {
  if (!path.contains(QChar::ReplacementCharacter)) return QFile::encodeName(path).toStdString();

  QByteArray resolved = path.startsWith(QLatin1Char('/')) ? QByteArray("/") : QByteArray();
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!resolved.isEmpty() && !resolved.endsWith('/')) resolved += '/';
    resolved += part.contains(QChar::ReplacementCharacter)
                    ? FindEntry(resolved.isEmpty() ? QByteArray(".") : resolved, part)
                    : QFile::encodeName(part);
  }
  return resolved.toStdString();
}

TFileDialog::TFileDialog(QWidget* owner, const QString& name, TKind kind, const QString& title,
                         const QString& filter, int filterIndex, const QString& defaultExt)
    : QObject(owner),
      FilterIndex(filterIndex),
      owner_(owner),
      kind_(kind),
      title_(title),
      nameFilters_(NameFilters(filter)),
      defaultExt_(defaultExt) {
  setObjectName(name);
}

QFileDialog* TFileDialog::Dialog() {
  if (dialog_) return dialog_;
  dialog_ = new QFileDialog(owner_, title_);
  dialog_->setObjectName(objectName() + QStringLiteral("Window"));
  dialog_->setOption(QFileDialog::DontUseNativeDialog);
  // No question before a file is replaced, and a typed name of a missing file is taken as it
  // is: the font store reports what cannot be opened.
  dialog_->setOption(QFileDialog::DontConfirmOverwrite);
  dialog_->setAcceptMode(kind_ == Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog_->setFileMode(kind_ == OpenMany ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  dialog_->setNameFilters(nameFilters_);
  // Qt would add the extension to every typed name; a name to open keeps it only when the
  // name as typed names nothing.
  if (kind_ == Save) {
    dialog_->setDefaultSuffix(defaultExt_);
    // A name typed without an extension takes the one of the entry chosen for it.
    connect(dialog_, &QFileDialog::filterSelected, this,
            [this](const QString& entry) { dialog_->setDefaultSuffix(SuffixOf(entry)); });
  }
  // The list shows the entries by their names alone; the patterns still apply.
  dialog_->setOption(QFileDialog::HideNameFilterDetails);
  return dialog_;
}

QString TFileDialog::SuffixOf(const QString& entry) const {
  // With the patterns hidden Qt may name the entry alone; its patterns are ours.
  for (const QString& filter : nameFilters_) {
    if (filter != entry && !filter.startsWith(entry + QLatin1String(" ("))) continue;
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    if (star < 0) break;
    qsizetype end = star + 2;
    while (end < filter.size() && filter[end] != u' ' && filter[end] != u')' && filter[end] != u';')
      ++end;
    return filter.mid(star + 2, end - star - 2);
  }
  return defaultExt_;
}

bool TFileDialog::Execute() {
  if (Responder) {
    FileNames.clear();
    if (!Responder(*this)) return false;
    if (FileNames.empty()) FileNames.push_back(FileName);
    FileName = FileNames.front();
    return true;
  }

  QFileDialog* dialog = Dialog();
  if (FilterIndex >= 1 && FilterIndex <= nameFilters_.size()) {
    dialog->selectNameFilter(nameFilters_[FilterIndex - 1]);
    if (kind_ == Save) dialog->setDefaultSuffix(SuffixOf(nameFilters_[FilterIndex - 1]));
  }
  // An empty name empties the name box, rather than leave the last one there.
  if (!FileName.empty() || kind_ == Save) dialog->selectFile(QFile::decodeName(FileName.c_str()));

  const int answer = dialog->exec();
  // Accepting with Return while the name box offers completions leaves the completion list
  // open on screen after the dialog has gone, holding the pointer until it is clicked away.
  for (QCompleter* completer : dialog->findChildren<QCompleter*>())
    if (completer->popup() != nullptr) completer->popup()->hide();
  if (answer != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
  FileNames.clear();
  for (const QString& selected : dialog->selectedFiles())
    FileNames.push_back(NativeFileName(selected));
  FileName = FileNames.front();
  if (kind_ == Open) FileName = WithDefaultExtension(FileName, defaultExt_);
  // With the patterns hidden, Qt answers with the name of the entry alone.
  const QString selected = dialog->selectedNameFilter();
  for (qsizetype i = 0; i < nameFilters_.size(); ++i) {
    if (nameFilters_[i] == selected || nameFilters_[i].startsWith(selected + QLatin1String(" (")))
      FilterIndex = static_cast<int>(i) + 1;
  }
  return true;
}
