/*
 * Keeps at most one Qt translator installed, held in a function-static pointer. Each call removes
 * and deletes the previous one, then, for "zh" only, installs qtbase_zh_CN from the first
 * directory in qt_translation_dirs() that has it.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "core/database/resource_path.h"

namespace tracknook {

QStringList qt_translation_dirs() {
  return {resource_path(QStringLiteral("translations")),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool use_qt_translations(const QString& language) {
  static QTranslator* installed = nullptr;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  // Any language other than zh leaves no translator installed and counts as success.
  if (language != u"zh") return true;
  auto translator = std::make_unique<QTranslator>();
  for (const QString& dir : qt_translation_dirs()) {
    if (translator->load(QStringLiteral("qtbase_zh_CN"), dir)) {
      installed = translator.release();
      QCoreApplication::installTranslator(installed);
      return true;
    }
  }
  // The missing-file notice is printed only once per process, however often Chinese is chosen
  // again.
  static bool reported = false;
  if (!reported) {
    reported = true;
    std::fprintf(stderr, "TrackNook: Qt's Chinese texts (qtbase_zh_CN.qm) were not found in %s\n",
                 qPrintable(qt_translation_dirs().join(QStringLiteral(", "))));
    std::fflush(stderr);
  }
  return false;
}

}  // namespace tracknook
