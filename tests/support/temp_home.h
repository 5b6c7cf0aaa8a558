// A temporary home folder for one test: HOME, the Documents folder and every per-user settings
// store point into it, and the catalogue location cache starts empty.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tracknook::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  QString path() const { return dir_.path(); }
  QString documents() const { return dir_.filePath("Documents"); }
  // Path of a file or folder below the temporary home.
  QString file(const QString& relative) const { return dir_.filePath(relative); }

 private:
  QTemporaryDir dir_;
  QByteArray old_home_;
};

// Writes bytes to path, creating its folders.
void write_file(const QString& path, const QByteArray& bytes = {});

}  // namespace tracknook::test
