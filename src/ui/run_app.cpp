#include "ui/run_app.h"

#include <QApplication>

#include "ui/main_window/tracknook_window.h"
#include "ui/ui_styles.h"

namespace tracknook {

int run_app(const AppConfig& config, int& argc, char** argv) {
  QApplication app(argc, argv);
  // Lets the desktop match the window to tracknook.desktop and its icon (Wayland uses this name).
  QGuiApplication::setDesktopFileName(QStringLiteral("tracknook"));
  install_font_substitutes();
  TrackNookWindow window(config);
  window.show();
  return app.exec();
}

}  // namespace tracknook
