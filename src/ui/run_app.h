// Starts the application: the Qt application object, the main window and the event loop.
#pragma once

#include "core/config.h"

namespace tracknook {

// Creates the QApplication from the process's arguments, shows the main window built with config
// and runs the event loop; returns the loop's exit code. Errors of the window's start-up (such as
// a catalogue that cannot be prepared) leave as exceptions, before anything is shown.
int run_app(const AppConfig& config, int& argc, char** argv);

}  // namespace tracknook
