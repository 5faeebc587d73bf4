/*
 * Runs poppler's tools through the shell and reads back what they print. Info and Text both go
 * through ToolOutput, which sends the output to a file in the reader's folder and returns its
 * bytes; Pages searches the text Info gives.
 */
#include "tests/support/pdf_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/support/program_run.h"

namespace arrevance::test_support {

std::string FileContents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // A closing line feed adds no empty line: "a\n" and "a" both give one line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool PopplerInstalled() { return !FindOnPath("pdftotext").empty() && !FindOnPath("pdfinfo").empty(); }

std::string ToolOutput(const std::string& tool, const std::vector<std::string>& arguments,
                       const std::filesystem::path& folder) {
  // Named after the tool, so its next run in this folder overwrites it.
  const std::filesystem::path out = folder / (tool + ".txt");
  std::string command = tool;
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  // 2>&1 has to come after the file redirection, or error messages would miss the file.
  command += " > '" + out.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return FileContents(out);
}

std::string PdfReader::Info(const std::filesystem::path& pdf) const {
  return ToolOutput("pdfinfo", {pdf.string()}, folder_);
}

int PdfReader::Pages(const std::filesystem::path& pdf) const {
  std::smatch match;
  const std::string info = Info(pdf);
  if (!std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)"))) return 0;
  return std::stoi(match[1]);
}

std::string PdfReader::Text(const std::filesystem::path& pdf, int page) const {
  std::vector<std::string> arguments = {"-layout"};
  if (page > 0) arguments.insert(arguments.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  // The dash sends the text to standard output, where ToolOutput catches it.
  arguments.insert(arguments.end(), {pdf.string(), "-"});
  return ToolOutput("pdftotext", arguments, folder_);
}

}  // namespace arrevance::test_support
