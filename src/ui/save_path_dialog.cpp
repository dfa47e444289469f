/*
 * A save dialog for the main page's .html path, always Qt's own rather than the desktop's.
 * ChooseMainPagePath reopens the one dialog in the program's folder, with the last accepted path
 * preselected. The accept override keeps the dialog open while the chosen folder does not exist,
 * so each accepted path has an existing folder.
 */
#include "ui/save_path_dialog.h"

#include <QFileInfo>
#include <QMessageBox>

#include "primitives/files/files.h"
#include "ui/text_conversion.h"

namespace lumivex::ui {

SavePathDialog::SavePathDialog(QWidget* parent) : QFileDialog(parent) {
  setObjectName(QStringLiteral("通用对话框1"));
  setWindowTitle(QStringLiteral("选择主页面保存地址"));
  // The same dialog on every desktop, so its checks below always apply.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setNameFilter(QStringLiteral("网页文件(*.html)"));
  setDefaultSuffix(QStringLiteral("html"));
  // Asking before an existing file is replaced is the dialog's default.
  setOption(QFileDialog::DontConfirmOverwrite, false);
}

std::optional<QString> SavePathDialog::ChooseMainPagePath() {
  setDirectory(ToQString(RunDirectory()));
  // Reselects the only filter at every opening, in case an earlier opening changed the shown
  // filter.
  selectNameFilter(nameFilters().value(0));
  selectFile(shownFileName_);
  if (exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  // Remembered for the next opening; a cancel keeps the previous path.
  shownFileName_ = chosen.first();
  return shownFileName_;
}

void SavePathDialog::accept() {
  const QStringList chosen = selectedFiles();
  if (!chosen.isEmpty()) {
    const QFileInfo file(chosen.first());
    // A chosen directory passes on to QFileDialog's own accept.
    if (!file.isDir() && !file.absoluteDir().exists()) {
      QMessageBox::warning(this, windowTitle(),
                           QStringLiteral("文件夹不存在：\n%1\n请检查路径后重试。")
                               .arg(file.absolutePath()));
      return;
    }
  }
  QFileDialog::accept();
}

}  // namespace lumivex::ui
