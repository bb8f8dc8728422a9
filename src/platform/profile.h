#pragma once
// The application profile: sections "application" and "config" below the
// key "Belmaric", kept in an INI file (XDG config folder,
// Belmaric/<product>.ini). Every call is thread-safe.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace platform {

class Profile {
 public:
  // A profile kept in the given INI file (tests, tools).
  explicit Profile(const std::filesystem::path& ini_file);
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  int get_int(std::string_view section, std::string_view key, int def) const;
  bool write_int(std::string_view section, std::string_view key, int value);
  std::string get_string(std::string_view section, std::string_view key, std::string_view def = {}) const;
  bool write_string(std::string_view section, std::string_view key, std::string_view value);
  std::optional<std::vector<uint8_t>> get_binary(std::string_view section, std::string_view key) const;
  bool write_binary(std::string_view section, std::string_view key, const std::vector<uint8_t>& value);
  bool contains(std::string_view section, std::string_view key) const;
  void remove(std::string_view section, std::string_view key);
  // Removes every section below the profile key (start-up does this when the
  // stored version differs from the build); values stored directly under
  // the key stay.
  void wipe();
  void sync();
  std::filesystem::path file() const { return file_; }

 private:
  mutable std::mutex lock_;
  std::filesystem::path file_;
  std::unique_ptr<QSettings> settings_;
};

// The product name ("Orvanto" or "Tessik"); set once at start-up, before the
// first call of app_profile(). Also names the INI file.
void set_product_name(std::string name);
const std::string& product_name();

// The program's own profile; created on first use.
Profile& app_profile();
// The folder the INI files live in: $XDG_CONFIG_HOME/Belmaric (or ~/.config).
std::filesystem::path profile_folder();

}  // namespace platform
