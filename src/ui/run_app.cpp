#include "ui/run_app.h"

#include <QApplication>

#include "ui/main_window/tracknook_window.h"

namespace tracknook {

int run_app(const AppConfig& config, int& argc, char** argv) {
  QApplication app(argc, argv);
  TrackNookWindow window(config);
  window.show();
  return app.exec();
}

}  // namespace tracknook
