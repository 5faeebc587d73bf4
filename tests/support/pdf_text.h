// What the PDF tests read back: a file's bytes, a text's lines, and a PDF's
// information, pages and text as poppler's pdfinfo and pdftotext give them
// (poppler-utils, which scripts/setup-deps installs). The tools' output is
// kept in a folder the test owns.
//
// Thread-safety: a PdfReader is used from one thread; the functions are
// safe from any.
#ifndef ARREVANCE_TESTS_SUPPORT_PDF_TEXT_H_
#define ARREVANCE_TESTS_SUPPORT_PDF_TEXT_H_

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace arrevance::test_support {

// The bytes of the file at path; empty when it cannot be read.
std::string FileContents(const std::filesystem::path& path);

// text cut at its line feeds, carriage returns dropped; a last line without
// a line feed is a line too.
std::vector<std::string> Lines(const std::string& text);

// What tool prints (standard output and error) for arguments, kept in a
// file in folder; a run that fails is a test failure.
std::string ToolOutput(const std::string& tool, const std::vector<std::string>& arguments,
                       const std::filesystem::path& folder);

// Whether pdfinfo and pdftotext are on the PATH.
bool PopplerInstalled();

class PdfReader {
 public:
  // REQUIRES: folder exists and outlives the reader.
  explicit PdfReader(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // What pdfinfo says of pdf.
  std::string Info(const std::filesystem::path& pdf) const;
  // Its number of pages (0 when pdfinfo does not say).
  int Pages(const std::filesystem::path& pdf) const;
  // One page's text (0: all of them), laid out as on the page.
  std::string Text(const std::filesystem::path& pdf, int page = 0) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_PDF_TEXT_H_
