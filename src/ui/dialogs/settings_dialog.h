// The Settings dialog: where the catalogue lives, the kind of quick selector beside the search
// field, the status and context label lists, and the user's own plugin folders. Nothing is written
// before Save; Cancel discards every edit.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "core/config.h"
#include "core/database/catalogue_move.h"
#include "ui/preview/audio_output.h"
#include "ui/translate_fn.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QPushButton;

namespace tracknook {

class OptionLabelsEditor;

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // workers_running tells whether a background worker may be writing to the catalogue; the
  // catalogue is not moved while it does.
  SettingsDialog(const AppConfig& config, TranslateFn translate_text, QWidget* parent = nullptr,
                 std::function<bool()> workers_running = {});

  // Asks for a folder; the catalogue would move to the edition's file name in it.
  void choose_database_location();
  // Sets the folder the catalogue would move to, as a choice in the folder chooser does.
  void set_pending_folder(const QString& folder);
  // Stores the edits (moving the catalogue first when another place was chosen) and closes the
  // dialog; on a declined question or a failure the dialog stays open with its edits.
  void save();

  // The window's language ("en" or "zh"), chosen here as with the footer's toggle.
  void show_language(const QString& language);
  QString selected_language() const;

  // The audio outputs offered for listening (the system default first) and the id of the one in
  // use (empty: whatever the system's default is). Without any, the choice is disabled.
  void show_output_devices(const QList<OutputDevice>& devices, const QByteArray& current);
  // The chosen output's id; empty for the system default.
  QByteArray selected_output_device() const;

  // The quick-selector kind of the checked button, or "status" when none is checked.
  QString selected_quick_selector() const;

  const AppConfig& config;
  const TranslateFn translate_text;
  QString current_db_path;
  QString pending_db_path;
  QLineEdit* database_path_edit = nullptr;
  QButtonGroup* selector_buttons = nullptr;
  QComboBox* language_combo = nullptr;
  QComboBox* output_device_combo = nullptr;
  OptionLabelsEditor* status_labels_editor = nullptr;
  OptionLabelsEditor* type_labels_editor = nullptr;
  // The user's own plugin folders, looked through besides the system's standard ones.
  QListWidget* plugin_folders_list = nullptr;
  void add_plugin_folder(const QString& folder);
  QStringList plugin_folders() const;
  QPushButton* save_button = nullptr;
  QPushButton* cancel_button = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString _tr(const char* text, const QVariantMap& values = {}) const;
  bool _move_database(MoveDestination destination);
  bool _store_preferences();
  void _show_pending_path();

  const std::function<bool()> _workers_running;
  QScrollArea* _groups_scroll = nullptr;  // every group but the buttons
};

}  // namespace tracknook
