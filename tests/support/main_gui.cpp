#include <gtest/gtest.h>
#include <QApplication>

#include "audio/analysis_process_start.h"

int main(int argc, char** argv) {
  // A window under test that reads or analyses without a fake child starts this very program as
  // its analysis process: serve it as the application would, never run the tests again.
  if (tracknook::is_analysis_process_start(argc, argv))
    return tracknook::run_analysis_process(argc, argv);
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
