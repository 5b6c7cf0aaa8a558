// The Export CSV button: the whole catalogue, whatever the table shows, to a file the user names.
#include <QDir>
#include <QFileDialog>
#include <exception>

#include "core/database/catalogue.h"
#include "core/database/csv_export.h"
#include "ui/dialogs/error_box.h"
#include "ui/dialogs/message_box.h"
#include "ui/main_window/tracknook_window.h"

namespace tracknook {

// Runs a modal save dialog and then writes the whole catalogue, read from the database path, to
// the chosen file. A failed export shows the error box and returns before the success message, so
// only a finished write is reported.
void TrackNookWindow::export_csv() {
  QFileDialog chooser(this, tr_(QStringLiteral("Export CSV File")));
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setNameFilter(tr_(QStringLiteral("CSV Files (*.csv)")));
  chooser.setDefaultSuffix(QStringLiteral("csv"));
  chooser.selectFile(config.app_name + QStringLiteral(".csv"));
  // A cancelled dialog, or one that returns no file, ends the export with nothing written.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const QString filepath = with_csv_suffix(chooser.selectedFiles().first());

  try {
    export_catalogue_csv(get_db_path(config), filepath);
  } catch (const std::exception& error) {
    show_error_box(this, translator(), QStringLiteral("The projects could not be exported."),
                   error);
    return;
  }
  // The path in the message uses the platform's separators, for example backslashes on Windows.
  show_message_box(this, QMessageBox::Information, tr_(QStringLiteral("Success")),
                   tr_(QStringLiteral("Data exported to {filepath}"),
                       {{QStringLiteral("filepath"), QDir::toNativeSeparators(filepath)}}));
}

}  // namespace tracknook
