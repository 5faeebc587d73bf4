// The real registry's two views on 64-bit Windows: the store reads the
// 32-bit one, names its key as the registry editor shows it, and tells a
// value put only in the 64-bit view from one that is missing.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/registry_win32.h"

namespace arrevance {
namespace {

// A key of the test's own, in both views, removed again afterwards.
constexpr char kKey[] = "SOFTWARE\\ArrevanceViewsTest\\Settings";

void SetString(REGSAM view, const char* name, const char* text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>(std::string(text).size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

class RegistryViewsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const REGSAM view : {static_cast<REGSAM>(KEY_WOW64_32KEY), static_cast<REGSAM>(KEY_WOW64_64KEY)}) {
      RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kKey, view, 0);
      RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ArrevanceViewsTest", view, 0);
    }
  }
};

TEST_F(RegistryViewsTest, ValuesOnlyInThe64BitViewAreToldApart) {
  SetString(KEY_WOW64_64KEY, "DatabaseLocation", "C:\\Data\\property.mdb");
  SetString(KEY_WOW64_64KEY, "APPPath", "C:\\Ostrelle");
  SetString(KEY_WOW64_32KEY, "APPPath", "C:\\Ostrelle");
  const Win32RegistryStore store;

  EXPECT_EQ(store.KeyName(RegistryRoot::kLocalMachine, kKey),
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\ArrevanceViewsTest\\Settings");
  EXPECT_EQ(store.OnlyInOtherView(RegistryRoot::kLocalMachine, kKey, "DatabaseLocation"),
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\ArrevanceViewsTest\\Settings");
  // In both views, or in neither: nothing to point out.
  EXPECT_EQ(store.OnlyInOtherView(RegistryRoot::kLocalMachine, kKey, "APPPath"), std::nullopt);
  EXPECT_EQ(store.OnlyInOtherView(RegistryRoot::kLocalMachine, kKey, "Networkable"), std::nullopt);
  // And the store itself reads the 32-bit view only.
  EXPECT_FALSE(store.QueryValue(RegistryRoot::kLocalMachine, kKey, "DatabaseLocation", 1024).has_value());
  const std::optional<AnsiValue> app_path = store.QueryValue(RegistryRoot::kLocalMachine, kKey, "APPPath", 1024);
  ASSERT_TRUE(app_path.has_value());
  EXPECT_EQ(app_path->data, std::string("C:\\Ostrelle", 12));
}

}  // namespace
}  // namespace arrevance
