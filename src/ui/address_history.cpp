/*
 * Keeps the remembered page addresses in an INI settings file under history/addresses: the
 * constructor loads at most kRememberedAddresses of them, and Remember moves an address to the
 * front and writes the whole list back at once.
 */
#include "ui/address_history.h"

#include <QSettings>

#include "primitives/files/files.h"
#include "ui/text_conversion.h"

namespace lumivex::ui {
namespace {

const QString kAddressesKey = QStringLiteral("history/addresses");

}  // namespace

QStringList WithAddressFirst(QStringList addresses, const QString& address) {
  addresses.removeAll(address);
  // Removing every equal entry before prepending keeps each address once: [b, a, c] with a becomes
  // [a, b, c]; a full list of 20 plus a new address loses its oldest.
  addresses.prepend(address);
  while (addresses.size() > kRememberedAddresses) addresses.removeLast();
  return addresses;
}

AddressHistory::AddressHistory(QString settingsFile) : settingsFile_(std::move(settingsFile)) {
  const QSettings settings(settingsFile_, QSettings::IniFormat);
  // mid caps a file holding more than the limit; a missing key gives an empty list.
  addresses_ = settings.value(kAddressesKey).toStringList().mid(0, kRememberedAddresses);
}

void AddressHistory::Remember(const QString& address) {
  addresses_ = WithAddressFirst(addresses_, address);
  QSettings settings(settingsFile_, QSettings::IniFormat);
  settings.setValue(kAddressesKey, addresses_);
  settings.sync();
}

QString WindowSettingsFile() { return ToQString(RunDirectory()) + QStringLiteral("/lumivex.ini"); }

}  // namespace lumivex::ui
