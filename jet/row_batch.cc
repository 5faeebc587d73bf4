// RowSink's batches for a sink that takes rows one by one.
#include <vector>

#include "jet/jet_file.h"

namespace arrevance::jet {

// Turns column arrays into rows, reusing one vector of fields, so the next row overwrites what
// AddRow was given.
void RowSink::AddBatch(const RowBatch& batch) {
  std::vector<Field> fields(batch.columns.size());
  for (std::size_t row = 0; row < batch.rows; ++row) {
    for (std::size_t c = 0; c < batch.columns.size(); ++c) {
      const BatchColumn& column = batch.columns[c];
      Field& field = fields[c];
      // Without this reset, a null field would keep the previous row's value.
      field = Field{};
      if (column.IsNull(row)) continue;
      field.null = false;
      if (column.integers != nullptr) field.integer = column.integers[row];
      if (column.numbers != nullptr) field.number = column.numbers[row];
      // Texts are found through an index, so rows can share one.
      if (column.text_of_row != nullptr) field.text = column.texts[column.text_of_row[row]];
    }
    AddRow(fields);
  }
}

}  // namespace arrevance::jet
