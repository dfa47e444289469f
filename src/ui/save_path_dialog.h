// The save dialog of the browse button (通用对话框1): where the main page is to
// be saved.
#pragma once

#include <QFileDialog>
#include <optional>

namespace lumivex::ui {

class SavePathDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit SavePathDialog(QWidget* parent);

  // Opens the dialog in the program's folder, showing the path accepted last
  // (at first "index.html"); the chosen full path, or nothing when cancelled.
  std::optional<QString> ChooseMainPagePath();

 public slots:
  // Keeps the dialog open while the chosen file's folder does not exist.
  void accept() override;

 private:
  QString shownFileName_ = QStringLiteral("index.html");
};

}  // namespace lumivex::ui
