// Helpers for the error report's tests: a clock that reads out a list of
// times, a sink that records what it is shown, a temporary folder and an
// environment variable set for one test.
#ifndef ARREVANCE_TESTS_ERRORS_LOG_TEST_SUPPORT_H_
#define ARREVANCE_TESTS_ERRORS_LOG_TEST_SUPPORT_H_

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/clock.h"
#include "errors/message_sink.h"
#include "platform/system.h"
#include "tests/support/remove_tree.h"

namespace arrevance::test_support {

// The time_t of a local date and time.
inline std::time_t LocalInstant(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Answers each reading with the next of its times; the last one repeats.
class ListClock : public Clock {
 public:
  explicit ListClock(std::vector<std::time_t> times) : times_(std::move(times)) {}
  std::time_t Now() const override {
    const std::size_t i = readings_ < times_.size() ? readings_ : times_.size() - 1;
    ++readings_;
    return times_[i];
  }
  std::size_t readings() const { return readings_; }

 private:
  std::vector<std::time_t> times_;
  mutable std::size_t readings_ = 0;
};

// Records every message; on_show, if set, runs while the message is shown.
class RecordingSink : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    if (on_show) on_show();
  }
  std::vector<std::string> messages;
  std::function<void()> on_show;
};

// A fresh folder, removed with everything in it at the end.
class TempFolder {
 public:
  // Private to the user (owner only), under a name no other folder has.
  TempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
      const std::filesystem::path candidate = base / ("arrevance-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, error)) {
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
        path_ = candidate;
        return;
      }
    }
    // A test without its folder would work in the current one: stop here.
    throw std::filesystem::filesystem_error("cannot make a temporary folder", base, error);
  }
  ~TempFolder() {
    if (!path_.empty()) RemoveTree(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable until the end of
// the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    previous_ = platform::GetEnvironment(name);
    Apply(value);
  }
  ~ScopedEnv() { Apply(previous_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) { (void)platform::SetEnvironment(name_, value); }
  std::string name_;
  std::optional<std::string> previous_;
};

// The whole file as bytes; nullopt when it cannot be read.
inline std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the files directly in folder, sorted.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_ERRORS_LOG_TEST_SUPPORT_H_
