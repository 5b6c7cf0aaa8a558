/*
 * Gives force_analyze_rows a body that ignores the paths it receives.
 */
#include "ui/main_window/tracknook_window.h"

namespace tracknook {

void TrackNookWindow::force_analyze_rows(const QStringList&) {}

}  // namespace tracknook
