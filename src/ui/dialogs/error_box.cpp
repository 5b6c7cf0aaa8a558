/*
 * Builds and shows the error box for a failed action. The raw exception text goes only to standard
 * error, while the box shows the translated action sentence and a translated reason derived from
 * that raw text through catalogue_error_reason.
 */
#include "ui/dialogs/error_box.h"

#include <QMessageBox>
#include <cstdio>

#include "core/catalogue_error_text.h"
#include "ui/dialogs/message_box.h"

namespace tracknook {

QString error_box_text(const TranslateFn& translate_text, const QString& what_failed,
                       const QString& raw_error) {
  return translate_text(what_failed, {}) + QStringLiteral("\n\n") +
         translate_text(catalogue_error_reason(raw_error), {});
}

void show_error_box(QWidget* parent, const TranslateFn& translate_text, const QString& what_failed,
                    const std::exception& error) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(what_failed), error.what());
  // Flushed before the modal box opens, so the log line is out while the box waits.
  std::fflush(stderr);
  show_message_box(parent, QMessageBox::Critical, translate_text(QStringLiteral("Error"), {}),
                   error_box_text(translate_text, what_failed, QString::fromUtf8(error.what())));
}

}  // namespace tracknook
