#include "app/saved_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace arrevance {

Status SaveWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Status::Failed(file.errorString().toStdString());
  qint64 written = 0;
  while (written < bytes.size()) {
    // After a short write the next one says why.
    const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
    if (n <= 0) {
      const std::string reason = file.errorString().toStdString();
      file.cancelWriting();
      return Status::Failed(reason);
    }
    written += n;
  }
  // What is still buffered is written before the file takes its name.
  if (!file.flush()) {
    const std::string reason = file.errorString().toStdString();
    file.cancelWriting();
    return Status::Failed(reason);
  }
  if (!file.commit()) return Status::Failed(file.errorString().toStdString());
  return Status::Ok();
}

bool IsTheDatabase(const QString& path, const QString& database_path) {
  if (database_path.isEmpty()) return false;
  const QFileInfo chosen(path);
  const QFileInfo database(database_path);
  if (!chosen.exists() || !database.exists()) return false;
  return chosen.canonicalFilePath() == database.canonicalFilePath();
}

}  // namespace arrevance
