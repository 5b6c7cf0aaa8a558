/*
 * A constructor points HOME and both user-scope QSettings paths into a temporary folder, switches
 * on Qt's standard-paths test mode and clears the catalogue path cache. The destructor clears the
 * cache again and puts HOME back.
 */
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

#include "core/database/catalogue.h"

namespace tracknook::test {

TempHome::TempHome() : old_home_(qgetenv("HOME")) {
  if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary home");
  QStandardPaths::setTestModeEnabled(true);
  qputenv("HOME", QFile::encodeName(dir_.path()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(".config"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.filePath(".config"));
  reset_db_path_cache();
}

TempHome::~TempHome() {
  // The cache is cleared before HOME returns, so no path cached under the temporary home outlives
  // it.
  reset_db_path_cache();
  qputenv("HOME", old_home_);
}

void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace tracknook::test
