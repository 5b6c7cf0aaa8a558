/*
 * Builds the settings window from the catalogue's stored values: database location, quick
 * selector, language, output device, status and context labels, and plugin folders. These sit
 * inside a scroll area, with Save and Cancel fixed below it. Language and output device are only
 * shown and read back here, through show_language/selected_language and
 * show_output_devices/selected_output_device, and are not written by this file. Save first handles
 * a pending database move, then writes the labels, quick selector and plugin folders to the
 * catalogue in use, and it accepts only when every step succeeded. A move to a place that already
 * holds a catalogue switches to that catalogue and skips writing those preferences.
 */
#include "ui/dialogs/settings_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "core/database/catalogue.h"
#include "core/database/catalogue_backup.h"
#include "core/database/catalogue_move.h"
#include "core/database/option_labels.h"
#include "core/machine/machine_check_worker.h"
#include "ui/dialogs/error_box.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/option_labels_editor.h"

namespace tracknook {

namespace {

const char* const SETTINGS_DIALOG_STYLE =
    "QDialog { background-color: #1e1e1e; color: white; }\n"
    "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }\n"
    "QLabel { color: #d1d1d6; }\n"
    "QGroupBox { color: #d1d1d6; border: 1px solid #3a3a3c; border-radius: 8px; margin-top: 10px; "
    "padding: 12px 10px 10px; font-weight: 600; }\n"
    "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 5px; }\n"
    "QLineEdit, QComboBox { background-color: #2c2c2e; color: white; border: 1px solid #3a3a3c; "
    "border-radius: 6px; padding: 6px 10px; }\n"
    "QComboBox::drop-down { border: none; }\n"
    "QPlainTextEdit, QListWidget { background-color: #2c2c2e; alternate-background-color: #252527; "
    "color: white; border: 1px solid #3a3a3c; border-radius: 6px; padding: 5px; }\n"
    "QListWidget::item { padding: 6px 8px; border-radius: 4px; }\n"
    "QListWidget::item:selected { background-color: #0a84ff; color: white; }\n"
    "QPushButton { background-color: #3a3a3c; color: white; border: 1px solid #48484a; "
    "border-radius: 6px; padding: 7px 14px; }\n"
    "QPushButton:checked { background-color: #0a84ff; border-color: #0a84ff; }\n"
    "QPushButton#quietButton { background: transparent; color: #0a84ff; border: none; "
    "padding: 4px 2px; }\n"
    "QPushButton#primaryButton { background-color: #0a84ff; border: none; font-weight: bold; }";

// The key and fallback for the quick selector; the fallback also answers when no button is
// checked.
const QString QUICK_SELECTOR_KEY = QStringLiteral("quick_selector");
const QString DEFAULT_QUICK_SELECTOR = QStringLiteral("status");

// selectorKey and the English button text, left to right.
const std::pair<const char*, const char*> SELECTOR_KINDS[] = {
    {"daw", "DAW"}, {"status", "Status"}, {"type", "Context"}};

}  // namespace

SettingsDialog::SettingsDialog(const AppConfig& app_config, TranslateFn translate, QWidget* parent,
                               std::function<bool()> workers_running)
    : QDialog(parent),
      config(app_config),
      translate_text(std::move(translate)),
      _workers_running(std::move(workers_running)) {
  current_db_path = get_db_path(config);
  // pending_db_path starts equal to current_db_path, so save sees no move until a folder is
  // chosen.
  pending_db_path = current_db_path;
  // The preference lookup yields an optional; value_or gives the same default when it holds
  // nothing.
  const QString stored_selector =
      get_app_preference(config, QUICK_SELECTOR_KEY, DEFAULT_QUICK_SELECTOR)
          .value_or(DEFAULT_QUICK_SELECTOR);
  const QStringList status_labels = get_option_labels(config, QStringLiteral("status"));
  const QStringList type_labels = get_option_labels(config, QStringLiteral("type"));

  setWindowTitle(_tr("Settings"));
  setMinimumWidth(620);
  setStyleSheet(QString::fromLatin1(SETTINGS_DIALOG_STYLE));
  // The groups scroll when the screen is too short for them all (a laptop at 150 %); the Save and
  // Cancel buttons stay in view below them.
  auto* outer = new QVBoxLayout(this);
  // Every group goes into content, which becomes the scroll area's widget only after all groups
  // are added.
  _groups_scroll = new QScrollArea;
  _groups_scroll->setWidgetResizable(true);
  _groups_scroll->setFrameShape(QFrame::NoFrame);
  // Only vertical scrolling is used; showEvent widens the area by a scroll bar's width, so no
  // content is hidden under the bar.
  _groups_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* location_group = new QGroupBox(_tr("Database Location"));
  auto* location_row = new QHBoxLayout(location_group);
  database_path_edit = new QLineEdit;
  database_path_edit->setReadOnly(true);
  // Needs database_path_edit to exist; at this point it shows the current path, since pending
  // still equals current.
  _show_pending_path();
  auto* choose_button = new QPushButton(_tr("Choose…"));
  location_row->addWidget(database_path_edit, 1);
  location_row->addWidget(choose_button);
  layout->addWidget(location_group);
  // The daily copies lie beside the catalogue in use.
  auto* backups_label = new QLabel(
      _tr("Automatic backups: {folder}",
          {{QStringLiteral("folder"), QDir::toNativeSeparators(backup_folder(current_db_path))}}));
  backups_label->setObjectName(QStringLiteral("backupsLabel"));
  backups_label->setWordWrap(true);
  // Selectable, so the backup folder path can be copied.
  backups_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(backups_label);

  auto* selector_group = new QGroupBox(_tr("Quick Selector"));
  auto* selector_row = new QHBoxLayout(selector_group);
  selector_row->addWidget(new QLabel(_tr("Show beside Search")));
  selector_row->addStretch();
  selector_buttons = new QButtonGroup(this);
  // At most one selector can be checked; if the stored key matches none of the three, all start
  // unchecked, and selected_quick_selector falls back to "status".
  selector_buttons->setExclusive(true);
  for (const auto& [key, text] : SELECTOR_KINDS) {
    auto* button = new QPushButton(_tr(text));
    button->setCheckable(true);
    button->setMinimumWidth(92);
    // The key travels with the button, so selected_quick_selector reads it back without a lookup
    // table.
    button->setProperty("selectorKey", QString::fromLatin1(key));
    button->setChecked(stored_selector == QLatin1String(key));
    selector_buttons->addButton(button);
    selector_row->addWidget(button);
  }
  layout->addWidget(selector_group);

  auto* language_group = new QGroupBox(_tr("Language"));
  auto* language_row = new QHBoxLayout(language_group);
  auto* language_label = new QLabel(_tr("Interface language"));
  language_combo = new QComboBox;
  // Each language is named in itself, so a reader finds their own whatever is shown now.
  language_combo->addItem(QStringLiteral("English"), QStringLiteral("en"));
  // The item data is the language code; show_language finds the row by it, and selected_language
  // returns it.
  language_combo->addItem(QStringLiteral("中文（简体）"), QStringLiteral("zh"));
  language_label->setBuddy(language_combo);
  language_row->addWidget(language_label);
  language_row->addStretch();
  language_row->addWidget(language_combo);
  layout->addWidget(language_group);

  auto* playback_group = new QGroupBox(_tr("Playback"));
  auto* playback_row = new QHBoxLayout(playback_group);
  auto* output_label = new QLabel(_tr("Output device"));
  output_device_combo = new QComboBox;
  output_device_combo->setMinimumWidth(240);
  output_device_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  output_label->setBuddy(output_device_combo);
  playback_row->addWidget(output_label);
  playback_row->addStretch();
  playback_row->addWidget(output_device_combo);
  layout->addWidget(playback_group);
  // Starts with no devices, which disables the combo and shows a placeholder until the owner
  // passes the real list.
  show_output_devices({}, {});

  auto* labels_group = new QGroupBox(_tr("Custom Labels"));
  auto* labels_row = new QHBoxLayout(labels_group);
  labels_row->setSpacing(14);
  // Each editor gets its built-in default list for Restore Defaults, while the starting rows are
  // the labels stored now.
  status_labels_editor = new OptionLabelsEditor(QStringLiteral("Status"), status_labels,
                                                DEFAULT_STATUS_OPTIONS, translate_text);
  type_labels_editor = new OptionLabelsEditor(QStringLiteral("Context"), type_labels,
                                              DEFAULT_TYPE_OPTIONS, translate_text);
  labels_row->addWidget(status_labels_editor);
  labels_row->addWidget(type_labels_editor);
  layout->addWidget(labels_group);

  auto* hint = new QLabel(
      _tr("Built-in labels follow the app language. Custom labels appear exactly as entered."));
  hint->setWordWrap(true);
  hint->setStyleSheet(QStringLiteral("color: #8e8e93;"));
  layout->addWidget(hint);

  auto* plugins_group = new QGroupBox(_tr("Plugin Folders"));
  auto* plugins_column = new QVBoxLayout(plugins_group);
  auto* plugins_hint =
      new QLabel(_tr("Folders with plugins besides the standard ones of this system."));
  plugins_hint->setWordWrap(true);
  plugins_hint->setStyleSheet(QStringLiteral("color: #8e8e93;"));
  plugins_column->addWidget(plugins_hint);
  auto* plugins_row = new QHBoxLayout;
  plugin_folders_list = new QListWidget;
  plugin_folders_list->setFixedHeight(64);
  // plugin_folders_from_text splits the stored text into folders, and add_plugin_folder drops
  // duplicates as they arrive.
  for (const QString& folder : plugin_folders_from_text(
           get_app_preference(config, PLUGIN_FOLDERS_KEY, QString()).value_or(QString())))
    add_plugin_folder(folder);
  auto* plugin_buttons = new QVBoxLayout;
  auto* add_plugin_button = new QPushButton(_tr("+ Add Folder"));
  auto* remove_plugin_button = new QPushButton(_tr("- Remove Selected"));
  plugin_buttons->addWidget(add_plugin_button);
  plugin_buttons->addWidget(remove_plugin_button);
  plugin_buttons->addStretch();
  plugins_row->addWidget(plugin_folders_list, 1);
  plugins_row->addLayout(plugin_buttons);
  plugins_column->addLayout(plugins_row);
  layout->addWidget(plugins_group);
  // A cancelled chooser returns an empty string and adds nothing.
  connect(add_plugin_button, &QPushButton::clicked, this, [this] {
    const QString folder =
        QFileDialog::getExistingDirectory(this, _tr("Select Plugin Folder"), QDir::homePath());
    if (!folder.isEmpty()) add_plugin_folder(folder);
  });
  connect(remove_plugin_button, &QPushButton::clicked, this,
          [this] { qDeleteAll(plugin_folders_list->selectedItems()); });

  auto* button_box = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  cancel_button = button_box->button(QDialogButtonBox::Cancel);
  save_button = button_box->button(QDialogButtonBox::Save);
  cancel_button->setText(_tr("Cancel"));
  save_button->setText(_tr("Save"));
  // Some platform styles put stock icons on dialog buttons; the dark theme shows text only.
  cancel_button->setIcon(QIcon());
  save_button->setIcon(QIcon());
  save_button->setObjectName(QStringLiteral("primaryButton"));
  // Set once the layout is full, so the resizable scroll area starts with all groups.
  _groups_scroll->setWidget(content);
  outer->addWidget(_groups_scroll, 1);
  outer->addWidget(button_box);

  connect(choose_button, &QPushButton::clicked, this, &SettingsDialog::choose_database_location);
  connect(save_button, &QPushButton::clicked, this, &SettingsDialog::save);
  // Cancel only rejects and stores nothing; Save is wired to save, so the dialog closes on Save
  // only when save calls accept.
  connect(button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SettingsDialog::showEvent(QShowEvent* event) {
  // Sized once its lists and choices are filled: as tall as the groups need, but no taller than
  // the screen leaves room for beside the buttons and a title bar.
  QWidget* content = _groups_scroll->widget();
  // The larger of the content's preferred and minimum sizes in each direction.
  const QSize wanted = content->sizeHint().expandedTo(content->minimumSizeHint());
  int height = wanted.height();
  if (const QScreen* shown_on = screen()) {
    // The height of everything outside the scroll area, mostly the button box.
    const int buttons = sizeHint().height() - _groups_scroll->sizeHint().height();
    // With 900 available pixels and 60 pixels of buttons, the groups get at most 900 - 60 - 80 =
    // 760 pixels.
    height = std::min(height, shown_on->availableGeometry().height() - buttons - 80);
  }
  // The width adds a scroll bar's width, so a vertical bar never covers content; the height stays
  // at least 200 pixels even on a very short screen.
  _groups_scroll->setMinimumSize(
      wanted.width() + _groups_scroll->verticalScrollBar()->sizeHint().width(),
      std::max(200, height));
  // Resized and placed again before it is mapped: the size chosen before this was for the groups
  // as they were before their lists were filled.
  adjustSize();
  if (const QWidget* owner = parentWidget()) {
    QRect placed = rect();
    // Centred on the owner's top-level window, not on the parent widget itself.
    placed.moveCenter(owner->window()->geometry().center());
    // Kept on the screen, with room above it for the title bar.
    if (const QScreen* shown_on = screen()) {
      // The top 40 pixels of the available area are kept free for the title bar.
      const QRect room = shown_on->availableGeometry().adjusted(0, 40, 0, 0);
      // std::max keeps clamp's upper bound at or above its lower bound, so a dialog taller than
      // the room is pinned to the top; with room top 40, bottom 1040 and height 600, a top of 700
      // becomes 440.
      placed.moveTop(std::clamp(placed.top(), room.top(),
                                std::max(room.top(), room.bottom() - placed.height())));
      placed.moveLeft(std::clamp(placed.left(), room.left(),
                                 std::max(room.left(), room.right() - placed.width())));
    }
    move(placed.topLeft());
  }
  QDialog::showEvent(event);
}

void SettingsDialog::add_plugin_folder(const QString& folder) {
  const QString shown = QDir::toNativeSeparators(folder);
  // Duplicates are judged by the shown native text, so on Windows "C:/VST" and "C:\VST" count as
  // one folder.
  if (!plugin_folders_list->findItems(shown, Qt::MatchExactly).isEmpty()) return;
  auto* item = new QListWidgetItem(shown, plugin_folders_list);
  // The stored value uses forward slashes, whatever separators are shown.
  item->setData(Qt::UserRole, QDir::fromNativeSeparators(folder));
  item->setToolTip(shown);
}

QStringList SettingsDialog::plugin_folders() const {
  QStringList folders;
  for (int row = 0; row < plugin_folders_list->count(); ++row)
    folders << plugin_folders_list->item(row)->data(Qt::UserRole).toString();
  return folders;
}

void SettingsDialog::show_language(const QString& language) {
  const int index = language_combo->findData(language);
  // An unknown code falls back to row 0, English.
  language_combo->setCurrentIndex(index >= 0 ? index : 0);
}

QString SettingsDialog::selected_language() const {
  return language_combo->currentData().toString();
}

void SettingsDialog::show_output_devices(const QList<OutputDevice>& devices,
                                         const QByteArray& current) {
  output_device_combo->clear();
  if (devices.isEmpty()) {
    // The placeholder carries an empty id, like System default, so selected_output_device returns
    // an empty id here too.
    output_device_combo->addItem(_tr("No audio output device"), QByteArray());
    output_device_combo->setEnabled(false);
    output_device_combo->setToolTip(
        _tr("Playback is off: this computer has no audio output device."));
    return;
  }
  output_device_combo->setEnabled(true);
  output_device_combo->setToolTip({});
  // Row 0 is System default with an empty id, so an empty selected id means the default device.
  output_device_combo->addItem(_tr("System default"), QByteArray());
  for (const OutputDevice& device : devices)
    output_device_combo->addItem(device.description, device.id);
  // A device that is gone now shows as the default, which is what plays.
  const int index = current.isEmpty() ? 0 : output_device_combo->findData(current);
  output_device_combo->setCurrentIndex(std::max(0, index));
}

QByteArray SettingsDialog::selected_output_device() const {
  return output_device_combo->currentData().toByteArray();
}

QString SettingsDialog::_tr(const char* text, const QVariantMap& values) const {
  return translate_text(QString::fromUtf8(text), values);
}

void SettingsDialog::choose_database_location() {
  // The chooser starts at the parent of the folder that holds the pending file: for
  // /a/b/db.sqlite, that is /a.
  const QString start = QFileInfo(QFileInfo(pending_db_path).path()).path();
  const QString folder =
      QFileDialog::getExistingDirectory(this, _tr("Select Database Save Location"), start);
  if (folder.isEmpty()) return;
  set_pending_folder(folder);
}

void SettingsDialog::set_pending_folder(const QString& folder) {
  // Keeps the configured file name and changes only the folder.
  pending_db_path = QDir(folder).filePath(config.db_filename);
  _show_pending_path();
}

void SettingsDialog::_show_pending_path() {
  // A long path shows its end (the folder and file name); the tooltip holds all of it.
  database_path_edit->setText(QDir::toNativeSeparators(pending_db_path));
  database_path_edit->setToolTip(database_path_edit->text());
}

QString SettingsDialog::selected_quick_selector() const {
  const QAbstractButton* checked = selector_buttons->checkedButton();
  // No checked button gives "status".
  return checked ? checked->property("selectorKey").toString() : DEFAULT_QUICK_SELECTOR;
}

void SettingsDialog::save() {
  bool should_save_preferences = true;
  if (pending_db_path != current_db_path) {
    // Three outcomes are handled: same_place writes to the catalogue in use, free moves the
    // catalogue there, and existing switches to the catalogue found there.
    const MoveDestination destination = classify_move_destination(current_db_path, pending_db_path);
    // Another spelling of the current place is no move: the edits go to the catalogue in use.
    if (destination != MoveDestination::same_place) {
      if (!_move_database(destination)) return;
      // After switching to an existing catalogue, the edits are not written into it, as the
      // question warned; after a move to a free place, they are written to the moved catalogue.
      should_save_preferences = destination == MoveDestination::free;
    }
  }
  // A failed write has already shown its error box, and the dialog stays open.
  if (should_save_preferences && !_store_preferences()) return;
  accept();
}

bool SettingsDialog::_move_database(MoveDestination destination) {
  const QString path = QDir::toNativeSeparators(pending_db_path);
  // The check is optional: with no function passed in, moves are not blocked here.
  if (_workers_running && _workers_running()) {
    show_message_box(this, QMessageBox::Warning, _tr("Settings"),
                     _tr("The database cannot be moved while a sync or an audio analysis is "
                         "running. Try again when it has finished."));
    return false;
  }
  const bool existing = destination == MoveDestination::existing;
  const QString question =
      existing ? _tr("A database already exists at this location:\n{path}\n\nSwitch to it? Your "
                     "label and quick selector changes will not be applied to it.",
                     {{QStringLiteral("path"), path}})
               : _tr("Save database to this location?\n{path}", {{QStringLiteral("path"), path}});
  // No is the default answer, so Enter does not move the database.
  if (show_message_box(this, QMessageBox::Question, _tr("Settings"), question,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return false;
  try {
    // On failure nothing here changes current_db_path, so the catalogue in use stays the old one.
    move_catalogue(config, pending_db_path);
  } catch (const std::exception& error) {
    show_error_box(this, translate_text,
                   QStringLiteral("The database could not be moved and stays where it was."),
                   error);
    return false;
  }
  // current_db_path follows the move, so a second Save after failed preference writes does not try
  // to move again.
  current_db_path = pending_db_path;
  return true;
}

bool SettingsDialog::_store_preferences() {
  try {
    // The first exception from any of the four writes ends the sequence and is reported in one
    // error box.
    set_option_labels(config, QStringLiteral("status"), status_labels_editor->values());
    set_option_labels(config, QStringLiteral("type"), type_labels_editor->values());
    set_app_preference(config, QUICK_SELECTOR_KEY, selected_quick_selector());
    set_app_preference(config, PLUGIN_FOLDERS_KEY, plugin_folders_text(plugin_folders()));
  } catch (const std::exception& error) {
    show_error_box(this, translate_text, QStringLiteral("The settings could not be saved."), error);
    return false;
  }
  return true;
}

}  // namespace tracknook
