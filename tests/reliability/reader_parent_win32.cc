// A parent for the test that ends a reader's parent (confinement_win32_test.cc):
//
//   reader-parent READER DATABASE ID_FILE
//
// starts READER on DATABASE as the program does (platform/child_process.h),
// with the test reader's call "wait" so that it never ends by itself, writes
// the reader's process id into ID_FILE and waits to be ended.
#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/read_only_file.h"
#include "platform/system.h"

int main() {
  using namespace arrevance;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != 4) return 64;
  const std::filesystem::path reader_program(wide[1]);
  const std::filesystem::path database(wide[2]);
  const std::filesystem::path id_file(wide[3]);
  if (!platform::SetEnvironment("CONFINED_READER_CALL", "wait")) return 65;
  platform::OpenError open_error;
  const platform::ReadOnlyFile file = platform::ReadOnlyFile::Open(database.string(), open_error);
  platform::StartError error;
  const std::unique_ptr<platform::ChildProcess> reader =
      platform::ChildProcess::Start(reader_program, file, {"0", "30", database.string()}, {}, error);
  if (!reader) return 66;
  std::filesystem::path partial = id_file;
  partial += L".tmp";
  std::ofstream(partial) << reader->id() << "\n";
  std::error_code ignored;
  std::filesystem::rename(partial, id_file, ignored);
  for (;;) Sleep(INFINITE);
}
