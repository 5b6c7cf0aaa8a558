/*
 * Redirects HOME and Qt's per-user settings paths to a temporary folder for the object's lifetime,
 * restoring HOME afterwards; the catalogue path cache is cleared on both sides so paths follow the
 * current HOME.
 */
#include "scratch_home.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

#include "core/database/catalogue.h"

namespace tracknook::bench {

ScratchHome::ScratchHome() : old_home_(qgetenv("HOME")) {
  if (!dir_.isValid()) throw std::runtime_error("cannot create a scratch folder");
  QStandardPaths::setTestModeEnabled(true);
  qputenv("HOME", QFile::encodeName(dir_.path()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(".config"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.filePath(".config"));
  reset_db_path_cache();
}

ScratchHome::~ScratchHome() {
  reset_db_path_cache();
  qputenv("HOME", old_home_);
}

}  // namespace tracknook::bench
