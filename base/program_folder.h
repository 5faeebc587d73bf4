// The program folder: the folder holding the running program. The error log
// is written there, and the database is looked for beside the program.
#ifndef ARREVANCE_BASE_PROGRAM_FOLDER_H_
#define ARREVANCE_BASE_PROGRAM_FOLDER_H_

#include <filesystem>

namespace arrevance {

// The folder of the running executable; empty where it cannot be found.
std::filesystem::path ProgramFolder();

}  // namespace arrevance

#endif  // ARREVANCE_BASE_PROGRAM_FOLDER_H_
