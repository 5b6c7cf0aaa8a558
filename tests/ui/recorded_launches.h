// Records what the desktop would have been asked to start, instead of starting it.
#pragma once

#include <QList>

#include "ui/platform/desktop_command.h"

namespace tracknook::test {

class RecordedLaunches {
 public:
  RecordedLaunches() {
    previous_ = set_desktop_launcher([this](const DesktopCommand& command) {
      commands.append(command);
      return true;
    });
  }
  ~RecordedLaunches() { set_desktop_launcher(previous_); }
  RecordedLaunches(const RecordedLaunches&) = delete;
  RecordedLaunches& operator=(const RecordedLaunches&) = delete;

  QList<DesktopCommand> commands;

 private:
  DesktopLauncher previous_;
};

}  // namespace tracknook::test
