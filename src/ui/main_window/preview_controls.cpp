// Listening from the table: the preview strip below it follows the current row; Space plays or
// stops the row's exported audio and Escape stops, while the table has the keyboard focus.
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/database/catalogue.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/preview/audio_output.h"
#include "ui/preview/preview_strip.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {
namespace {

// Per-user settings key of the chosen output device's id; empty or absent: the system default.
const QString OUTPUT_DEVICE_KEY = QStringLiteral("preview_output_device");

}  // namespace

void TrackNookWindow::_build_preview(QVBoxLayout* root) {
  preview_strip = new PreviewStrip(
      translator(), [this] { return get_db_path(config); }, [this] { return analysis_program; }, {},
      false);
  _apply_output_device();
  root->addSpacing(8);
  root->addWidget(preview_strip);

  connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            const QTableWidgetItem* item =
                current.isValid() ? table->item(current.row(), 0) : nullptr;
            preview_strip->set_project(item ? item->data(Qt::UserRole).toString() : QString());
          });
  auto* play =
      new QShortcut(QKeySequence(Qt::Key_Space), table, nullptr, nullptr, Qt::WidgetShortcut);
  connect(play, &QShortcut::activated, preview_strip, &PreviewStrip::toggle_playback);
  auto* stop =
      new QShortcut(QKeySequence(Qt::Key_Escape), table, nullptr, nullptr, Qt::WidgetShortcut);
  connect(stop, &QShortcut::activated, preview_strip, &PreviewStrip::stop_playback);
}

QByteArray TrackNookWindow::_output_device() const {
  return QSettings(SETTINGS_ORGANIZATION, config.ui_settings_key)
      .value(OUTPUT_DEVICE_KEY)
      .toByteArray();
}

void TrackNookWindow::_set_output_device(const QByteArray& device_id) {
  if (device_id == _output_device()) return;
  QSettings(SETTINGS_ORGANIZATION, config.ui_settings_key).setValue(OUTPUT_DEVICE_KEY, device_id);
  _apply_output_device();
}

void TrackNookWindow::_apply_output_device() {
  const QByteArray device = _output_device();
  preview_strip->set_output([device] { return make_system_audio_output(device); },
                            !audio_output_devices().isEmpty());
}

}  // namespace tracknook
