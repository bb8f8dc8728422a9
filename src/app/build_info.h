#pragma once
// What the program knows about its own build and the system it runs on:
// the build string that the About box and every crash report show, the
// version check that gives each new build a fresh profile, and the kernel
// version that stands for the system's version numbers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {
class Profile;
}

// The application title: the product name + "2" ("Orvanto2"); it names the
// About box and the profile.
std::string AppTitle();

// The build file of the program folder; its first four bytes name the build.
inline constexpr char kBuildFileName[] = "Orvanto.build";

// "2.0 (" + the first four bytes of "Orvanto.build" in the program folder,
// up to the first zero byte, + ")"; "2.0 ()" when the file is missing.
std::string GetBuildString();
// The same for a given build file.
std::string BuildStringFromFile(const std::filesystem::path& file);
// The same for the bytes of a build file.
std::string BuildStringFromBytes(std::string_view bytes);

// Compares the build with "config"/"vertion" (default "1.00") byte for byte.
// When they differ every section of the profile is removed and the build is
// written to "vertion"; returns true then.
bool CheckProfileVersion(platform::Profile& profile, std::string_view build);

// The running kernel's version ("6.1.0-18-amd64" gives 6, 1, 0): stands for
// the system's major, minor and build numbers.
struct SystemVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  std::string name;     // "Linux"
  std::string release;  // the kernel's own text
};
SystemVersion ReadSystemVersion();
// Reads the numbers from a release text.
SystemVersion SystemVersionFromRelease(std::string_view name, std::string_view release);
