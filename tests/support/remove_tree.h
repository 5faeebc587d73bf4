// Removing a test's temporary folder: everything in it, as far as that can
// be done in a moment, and never an endless wait.
//
// std::filesystem::remove_all of mingw-w64's libstdc++ was seen to loop
// forever under Wine on a file whose deletion was still pending (a finished
// program's handle let go of late), hanging the test binary in a
// destructor. Here each pass lists the tree, removes the deepest entries
// first, and a few short passes later gives up, leaving what is left.
#ifndef ARREVANCE_TESTS_SUPPORT_REMOVE_TREE_H_
#define ARREVANCE_TESTS_SUPPORT_REMOVE_TREE_H_

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace arrevance::test_support {

inline void RemoveTree(const std::filesystem::path& root) {
  constexpr int kPasses = 20;
  for (int pass = 0; pass < kPasses; ++pass) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(root, error))) return;
    std::vector<std::filesystem::path> entries;
    std::filesystem::recursive_directory_iterator it(root, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      entries.push_back(it->path());
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      std::error_code ignored;
      std::filesystem::remove(*entry, ignored);
    }
    std::error_code ignored;
    if (std::filesystem::remove(root, ignored)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25 * (pass + 1)));
  }
}

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_REMOVE_TREE_H_
