// Helpers for the settings tests: registry files written in each of the three
// formats, a temporary folder tree, and a sink that records its messages.
#ifndef ARREVANCE_TESTS_SETTINGS_SETTINGS_TEST_SUPPORT_H_
#define ARREVANCE_TESTS_SETTINGS_SETTINGS_TEST_SUPPORT_H_

#include <unistd.h>

#include <cassert>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "errors/message_sink.h"
#include "tests/support/remove_tree.h"

namespace arrevance::test_support {

enum class RegFormat { kRegedit4, kRegedit5, kWine };

inline const char* FormatName(RegFormat format) {
  switch (format) {
    case RegFormat::kRegedit4: return "Regedit4";
    case RegFormat::kRegedit5: return "Regedit5";
    case RegFormat::kWine: return "Wine";
  }
  return "?";
}

inline void PrintTo(RegFormat format, std::ostream* out) { *out << FormatName(format); }

// UTF-16LE bytes of ASCII text (the tests spell other characters as bytes).
inline std::string AsciiToUtf16Le(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    assert(static_cast<unsigned char>(c) < 0x80);
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

inline std::string Utf16Le(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

// A whole file in format, holding key (a path under HKEY_LOCAL_MACHINE,
// single backslashes) with the value lines body. Value lines are written as
// in an export; body must be ASCII for the 5.00 format.
inline std::string RegFile(RegFormat format, std::string_view key, std::string_view body) {
  switch (format) {
    case RegFormat::kRegedit4:
      return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + std::string(key) + "]\r\n" + std::string(body) + "\r\n";
    case RegFormat::kRegedit5:
      return "\xFF\xFE" + AsciiToUtf16Le(
                              "Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\" +
                              std::string(key) + "]\r\n" + std::string(body) + "\r\n");
    case RegFormat::kWine: {
      std::string doubled;
      for (char c : key) {
        doubled.push_back(c);
        if (c == '\\') doubled.push_back('\\');
      }
      return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n[" + doubled +
             "] 1700000000\n#time=1da0b2c3d4e5f60\n" + std::string(body) + "\n";
    }
  }
  return {};
}

// The settings key's file in format.
inline std::string SettingsFile(RegFormat format, std::string_view body) {
  return RegFile(format, "SOFTWARE\\Ostrelle\\Settings", body);
}

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("arrevance-settings-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes to relative (creating its folders) and returns its path.
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes = "") const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  std::filesystem::path MakeFolder(const std::filesystem::path& relative) const {
    std::filesystem::create_directories(path_ / relative);
    return path_ / relative;
  }

  // A link at relative (in an existing folder) leading to target as written.
  void Link(const std::filesystem::path& relative, const std::filesystem::path& target) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::filesystem::create_directory_symlink(target, path_ / relative);
  }

 private:
  std::filesystem::path path_;
};

class RecordingSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// text with every "{name}" replaced by value.
inline std::string Substitute(std::string text, std::string_view name, std::string_view value) {
  const std::string marker = "{" + std::string(name) + "}";
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SETTINGS_SETTINGS_TEST_SUPPORT_H_
