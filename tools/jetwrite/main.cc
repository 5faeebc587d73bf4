// jetwrite LAYOUT.json OUT.mdb: writes the Jet 4 database a JSON layout
// describes (see json_layout.h). On any error it prints what is wrong, naming
// table, row and column, exits 1 and leaves OUT.mdb as it was.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/jetwrite/json_layout.h"

int main(int argc, char** argv) {
  using namespace arrevance::jetwriter;
  if (argc != 3) {
    std::cerr << "usage: jetwrite LAYOUT.json OUT.mdb\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "jetwrite: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    WriteDatabase(argv[2], ParseLayout(text.str()));
  } catch (const JetWriteError& e) {
    std::cerr << "jetwrite: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
