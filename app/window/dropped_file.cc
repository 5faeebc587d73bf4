/*
 * Tests the suffix first and opens the file only when that does not settle it, so a file named
 * .mdb or .accdb is accepted without being read.
 */
#include "app/window/dropped_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace arrevance {

namespace {

// A Jet or ACE file begins 00 01 00 00 and then names its engine.
bool HasDatabaseSignature(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The 20 bytes are the 4 of the prefix and the 16 of the engine's name with its closing NUL. The
  // explicit lengths below keep the NULs in the comparison; a shorter file is refused.
  const QByteArray head = file.read(20);
  if (head.size() < 20 || !head.startsWith(QByteArray("\0\1\0\0", 4))) return false;
  const QByteArray engine = head.mid(4, 16);
  return engine == QByteArray("Standard Jet DB\0", 16) || engine == QByteArray("Standard ACE DB\0", 16);
}

}  // namespace

bool IsDatabaseToOpen(const QString& path) {
  const QString suffix = QFileInfo(path).suffix();
  if (suffix.compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0 ||
      suffix.compare(QLatin1String("accdb"), Qt::CaseInsensitive) == 0) {
    return true;
  }
  return HasDatabaseSignature(path);
}

QString RefusedDropText(const QString& path) {
  return QStringLiteral("Not opened: %1 is not an Access database (.mdb or .accdb).")
      .arg(QDir::toNativeSeparators(path));
}

}  // namespace arrevance
