// The registry in text form. Three kinds of file are read:
//
//   "REGEDIT4"                              registry editor export, 8-bit text
//                                           in the ANSI code page (Windows-1252)
//   "Windows Registry Editor Version 5.00"  registry editor export, UTF-16LE
//                                           with a byte-order mark
//   "WINE REGISTRY Version 2"               a Wine prefix's own system.reg:
//                                           keys relative to
//                                           HKEY_LOCAL_MACHINE, names and
//                                           strings with C-style escapes
//                                           (\\, \", \x..., octal), a time
//                                           stamp after each key
//
// A file is a header line, then key lines "[...]" each followed by its value
// lines "name"=data or @=data. Data are "text" (REG_SZ), str:"text",
// str(2):"text" (REG_EXPAND_SZ), str(7):"text" (REG_MULTI_SZ), dword:hhhhhhhh
// (REG_DWORD), hex:bytes (REG_BINARY) or hex(N):bytes (type N), the bytes
// comma-separated and continued on the next line after a trailing backslash.
// The exports may also delete: [-key] removes a key, "name"=- a value. Lines
// starting with ';' or '#' are comments.
//
// A file that breaks any of these rules is damaged and yields no settings at
// all, never a part of them. The parser takes any bytes; it is a fuzz target.
#ifndef ARREVANCE_SETTINGS_REG_FILE_PARSER_H_
#define ARREVANCE_SETTINGS_REG_FILE_PARSER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "settings/registry_hive.h"

namespace arrevance {

// Where and why a file was found damaged. line counts from 1.
struct RegFileError {
  std::size_t line = 0;
  std::string message;
};

struct RegFileContents {
  RegistryHive hive;                  // empty when error is set
  std::optional<RegFileError> error;  // nullopt for a sound file
};

RegFileContents ParseRegFile(std::string_view bytes);

}  // namespace arrevance

#endif  // ARREVANCE_SETTINGS_REG_FILE_PARSER_H_
