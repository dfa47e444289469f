// Qt's own dialogs speak Chinese once the program has loaded Qt's
// translations: the save dialog of the browse button and the buttons of a
// question.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "ui/qt_translations.h"
#include "window_test_support.h"

using lumivex::test::Control;
using lumivex::test::HandleModal;
using lumivex::test::WindowUnderTest;

namespace {

// U+4E00 to U+9FFF is the CJK Unified Ideographs block. One such character is enough, and an empty
// string gives false.
bool HasChinese(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  }
  return false;
}

}  // namespace

class QtTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void saveDialogInChinese();
  void questionButtonsInChinese();
};

// Installed once before all test functions; a false result fails the whole test case.
void QtTranslationsTest::initTestCase() { QVERIFY(lumivex::ui::InstallQtTranslations(*qApp)); }

void QtTranslationsTest::saveDialogInChinese() {
  WindowUnderTest ui;
  QStringList buttons;
  QStringList labels;
  QVERIFY(HandleModal(
      [&] { QTest::mouseClick(Control<QPushButton>(*ui.window, "主页面保存地址按钮"), Qt::LeftButton); },
      [&](QWidget& modal) {
        // Collects the texts of the dialog's button box, the Save and Cancel buttons of Qt's own
        // dialog.
        for (const QAbstractButton* button : modal.findChild<QDialogButtonBox*>()->buttons()) {
          buttons << button->text();
        }
        for (const QLabel* label : modal.findChildren<QLabel*>()) labels << label->text();
        // The dialog is rejected after reading so HandleModal can return.
        qobject_cast<QDialog*>(&modal)->reject();
      }));

  // Exactly two buttons are expected, and both must contain Chinese.
  QCOMPARE(buttons.size(), 2);
  for (const QString& text : buttons) QVERIFY2(HasChinese(text), qPrintable(text));
  // "Look in:", "File name:", "Files of type:" and the like.
  QVERIFY(labels.size() >= 3);
  for (const QString& text : labels) {
    // Empty labels are skipped, because they carry no text to translate.
    if (!text.isEmpty()) QVERIFY2(HasChinese(text), qPrintable(text));
  }
}

void QtTranslationsTest::questionButtonsInChinese() {
  // The question box is built but never shown. The texts of its standard buttons are set on
  // creation, so checking them needs no event loop.
  QMessageBox question(QMessageBox::Question, QStringLiteral("问题"), QStringLiteral("?"),
                       QMessageBox::Yes | QMessageBox::No);
  for (const QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No}) {
    const QString text = question.button(which)->text();
    QVERIFY2(HasChinese(text), qPrintable(text));
  }
}

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
