#include "app/saved_file.h"

#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <string>
#include <utility>

#include "platform/write_target.h"

namespace arrevance {

namespace {

// Why a report may not replace what target reaches, or nothing.
std::optional<std::string> Refusal(const platform::WriteTarget& target) {
  if (target.kind == platform::TargetKind::kNotRegular) {
    return std::string(
        "it is not a regular file (a folder, a device, a FIFO or a socket), and a report replaces only "
        "a file of its own kind");
  }
  if (target.standard_stream) return std::string("it is the file this program's own output goes to");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> RefusedTarget(const QString& path) {
  const std::string utf8 = path.toStdString();
  if (utf8.find('\0') != std::string::npos) return std::string("a file name cannot hold a zero character");
  return Refusal(platform::InspectWriteTarget(utf8));
}

Status SaveWholeFile(const QString& path, const QByteArray& bytes) {
  const std::string utf8 = path.toStdString();
  if (utf8.find('\0') != std::string::npos) return Status::Failed("a file name cannot hold a zero character");
  const platform::WriteTarget target = platform::InspectWriteTarget(utf8);
  if (std::optional<std::string> refused = Refusal(target)) return Status::Failed(std::move(*refused));
  // The file is made beside the one the links lead to and renamed over it,
  // so that a link stays a link and what it leads to is what is replaced.
  QSaveFile file(QString::fromStdString(target.resolved));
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
