/*
 * Keeps settings in an INI file through one QSettings object, addressing each value by section and
 * key. The reading, writing, removing and syncing methods hold the same lock while they touch that
 * object. Written values reach the disk when QSettings next syncs, not necessarily when the call
 * returns. The program's own profile takes its path from the product name once, on first use.
 */
#include "platform/profile.h"

#include <QSettings>
#include <QString>

#include <cstdlib>

namespace platform {
namespace {

// QSettings splits names at '/', so section "config" and key "size" address "config/size". Lengths
// are passed because a string_view need not end in a null.
QString qkey(std::string_view section, std::string_view key) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + '/' +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::string& product_storage() {
  static std::string name = "Orvanto";
  return name;
}

}  // namespace

Profile::Profile(const std::filesystem::path& ini_file)
    : file_(ini_file), settings_(std::make_unique<QSettings>(QString::fromStdString(ini_file.string()), QSettings::IniFormat)) {}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
Profile::~Profile() = default;

int Profile::get_int(std::string_view section, std::string_view key, int def) const {
  std::lock_guard g(lock_);
  bool ok = false;
  const int v = settings_->value(qkey(section, key)).toInt(&ok);
  // A missing key and text that is no number, such as "12x", both give the default.
  return ok ? v : def;
}

bool Profile::write_int(std::string_view section, std::string_view key, int value) {
  std::lock_guard g(lock_);
  settings_->setValue(qkey(section, key), value);
  // QSettings keeps reporting its first error, so an earlier failure also makes later writes
  // return false.
  return settings_->status() == QSettings::NoError;
}

std::string Profile::get_string(std::string_view section, std::string_view key, std::string_view def) const {
  std::lock_guard g(lock_);
  const QVariant v = settings_->value(qkey(section, key));
  // Only a missing key gives the default; a stored empty text comes back empty.
  if (!v.isValid()) return std::string(def);
  return v.toString().toStdString();
}

bool Profile::write_string(std::string_view section, std::string_view key, std::string_view value) {
  std::lock_guard g(lock_);
  settings_->setValue(qkey(section, key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
  return settings_->status() == QSettings::NoError;
}

std::optional<std::vector<uint8_t>> Profile::get_binary(std::string_view section, std::string_view key) const {
  std::lock_guard g(lock_);
  const QVariant v = settings_->value(qkey(section, key));
  if (!v.isValid()) return std::nullopt;
  const QByteArray b = v.toByteArray();
  return std::vector<uint8_t>(b.begin(), b.end());
}

bool Profile::write_binary(std::string_view section, std::string_view key, const std::vector<uint8_t>& value) {
  std::lock_guard g(lock_);
  settings_->setValue(qkey(section, key),
                      QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
  return settings_->status() == QSettings::NoError;
}

bool Profile::contains(std::string_view section, std::string_view key) const {
  std::lock_guard g(lock_);
  return settings_->contains(qkey(section, key));
}

void Profile::remove(std::string_view section, std::string_view key) {
  std::lock_guard g(lock_);
  // QSettings also removes whatever is nested below this key.
  settings_->remove(qkey(section, key));
}

void Profile::wipe() {
  std::lock_guard g(lock_);
  // Values directly below the profile key (the INI file's [General]) stay.
  for (const QString& group : settings_->childGroups()) settings_->remove(group);
  // Calls QSettings directly: our own sync() would lock the non-recursive mutex a second time.
  settings_->sync();
}

void Profile::sync() {
  std::lock_guard g(lock_);
  settings_->sync();
}

// After app_profile() has run, a new name changes product_name() but not the file in use.
void set_product_name(std::string name) { product_storage() = std::move(name); }
const std::string& product_name() { return product_storage(); }

std::filesystem::path profile_folder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  // An empty variable counts as unset.
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home ? home : "/tmp") / ".config";
  }
  return base / "Belmaric";
}

Profile& app_profile() {
  static Profile profile(profile_folder() / (product_name() + ".ini"));
  return profile;
}

}  // namespace platform
