// The Settings and About dialogs as the window opens them, and the window's reload after Save.
#include <QComboBox>
#include <QThread>
#include <exception>

#include "core/database/option_labels.h"
#include "core/database/sync_worker.h"
#include "core/machine/machine_check_worker.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/error_box.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/preview/audio_output.h"

namespace tracknook {

bool TrackNookWindow::catalogue_workers_running() const {
  return (sync_worker && sync_worker->isRunning()) ||
         (analyze_worker && analyze_worker->isRunning()) ||
         (contents_worker && contents_worker->isRunning()) ||
         (machine_check_worker && machine_check_worker->isRunning());
}

void TrackNookWindow::open_settings() {
  std::unique_ptr<SettingsDialog> dialog;
  try {
    dialog = std::make_unique<SettingsDialog>(config, translator(), this,
                                              [this] { return catalogue_workers_running(); });
  } catch (const std::exception& error) {
    // The dialog starts from the catalogue's labels and preference; without them it cannot open.
    show_error_box(this, translator(), QStringLiteral("The settings could not be opened."), error);
    return;
  }
  dialog->show_language(language);
  dialog->show_output_devices(audio_output_devices(), _output_device());
  const QString location_before = dialog->current_db_path;
  // A move that succeeded before a later step failed leaves the dialog open; the window follows
  // the new catalogue however the dialog then ends.
  const bool accepted = dialog->exec() == QDialog::Accepted;
  if (!accepted && dialog->current_db_path == location_before) return;
  if (accepted && dialog->selected_language() != language)
    set_language(dialog->selected_language());
  if (accepted) _set_output_device(dialog->selected_output_device());
  try {
    quick_selector_kind =
        get_app_preference(config, QStringLiteral("quick_selector"), QStringLiteral("status"))
            .value_or(QStringLiteral("status"));
  } catch (const std::exception& error) {
    show_error_box(this, translator(), QStringLiteral("The quick selector could not be read."),
                   error);
  }
  _populate_quick_selector(QStringLiteral("All"));
  refresh_table();
  start_machine_check();  // the plugin folders may have changed
}

void TrackNookWindow::show_about() {
  AboutDialog dialog(translator(), this);
  dialog.exec();
}

}  // namespace tracknook
