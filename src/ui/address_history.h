// The last page addresses started from the window, offered again in 网页地址
// and kept across starts in the program's folder.
#pragma once

#include <QString>
#include <QStringList>

namespace lumivex::ui {

// How many addresses are kept.
inline constexpr int kRememberedAddresses = 20;

// `addresses` with `address` first, an older place of the same address
// dropped, and no more than kRememberedAddresses.
QStringList WithAddressFirst(QStringList addresses, const QString& address);

class AddressHistory {
 public:
  // Reads the addresses kept in `settingsFile` (an INI file; missing: none).
  explicit AddressHistory(QString settingsFile);

  // The latest first.
  const QStringList& Addresses() const { return addresses_; }
  // Puts `address` first and writes the list to the settings file at once,
  // so that a program that is killed keeps it too.
  void Remember(const QString& address);

 private:
  QString settingsFile_;
  QStringList addresses_;
};

// "<program folder>/lumivex.ini": the window's settings live beside the
// counter file, so a test's LUMIVEX_HOME holds them too.
QString WindowSettingsFile();

}  // namespace lumivex::ui
