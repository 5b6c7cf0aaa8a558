// Points HOME, the Documents folder and every per-user settings store at a temporary folder for
// as long as it lives, so a benchmark never reads or writes the user's own settings or catalogue.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace tracknook::bench {

class ScratchHome {
 public:
  ScratchHome();
  ~ScratchHome();
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

 private:
  QTemporaryDir dir_;
  QByteArray old_home_;
};

}  // namespace tracknook::bench
