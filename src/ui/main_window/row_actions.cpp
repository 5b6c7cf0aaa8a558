// What the user does to projects from the table: clicks by column, the double click that opens
// a project, the value, BPM and right-click menus, and the notes dialog. Menus and dialogs run
// nested event loops in which a finished sync or analysis may rebuild the table, so every action
// takes its project paths and values before a menu or dialog opens and never reads a cell after.
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QMenu>
#include <QTableWidgetItem>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "core/bpm_correction.h"
#include "core/database/catalogue.h"
#include "core/database/option_labels.h"
#include "core/database/project_rows.h"
#include "core/value_input.h"
#include "ui/dialogs/notes_dialog.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/platform/desktop_command.h"
#include "ui/platform/platform_tools.h"
#include "ui/ui_styles.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

namespace {

// Menu entries and what each does, run after the menu has closed.
class MenuActions {
 public:
  // Keys the callback by its menu entry. Nothing runs while the menu is open; run calls the
  // callback after exec returns.
  QAction* add(QMenu* menu, const QString& text, std::function<void()> action) {
    QAction* entry = menu->addAction(text);
    actions_.insert(entry, std::move(action));
    return entry;
  }
  // A dismissed menu returns null, which is not in the map, so nothing runs. A disabled entry is
  // ignored even if it was returned.
  void run(QAction* chosen) const {
    const auto found = actions_.constFind(chosen);
    if (found != actions_.constEnd() && chosen->isEnabled()) (*found)();
  }

 private:
  QHash<QAction*, std::function<void()>> actions_;
};

// Flushed at once so that the message appears even if stderr is buffered.
void print_error(const char* action, const std::exception& error) {
  std::fprintf(stderr, "Could not %s: %s\n", action, error.what());
  std::fflush(stderr);
}

// The theme gives menu entries one text colour; an entry that cannot be used must not look usable.
void dim_disabled_entries(QMenu& menu) {
  menu.setStyleSheet(QStringLiteral("QMenu::item:disabled { color: %1; }")
                         .arg(QString::fromLatin1(palette::TEXT_TERTIARY)));
}

// Empty, "-" and "Err" are not tempos, so they cannot be scaled, restored to or prefilled.
bool is_placeholder_bpm(const QString& value) {
  return value.isEmpty() || value == u"-" || value == u"Err";
}

}  // namespace

QAction* TrackNookWindow::_exec_menu(QMenu& menu, const QPoint& global_pos) {
  return menu.exec(global_pos);
}

int TrackNookWindow::_exec_dialog(QDialog& dialog) {
  return dialog.exec();
}

// The bottom-left corner just under the cell, in global coordinates, so that a menu opens beneath
// the clicked cell.
QPoint TrackNookWindow::_below_cell(QTableWidgetItem* item) const {
  const QRect cell = table->visualItemRect(item);
  return table->viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom() + 1));
}

// Single clicks act only on Favorite, BPM, Status and Context; other columns do nothing here.
void TrackNookWindow::on_item_click(QTableWidgetItem* item) {
  if (!item) return;
  // The options start with "-", which clears the field. If the labels cannot be read, the error is
  // printed and no menu opens.
  const auto value_menu = [&](const char* category, const char* field) {
    QStringList options{QStringLiteral("-")};
    try {
      options += get_option_labels(config, QString::fromLatin1(category));
    } catch (const std::exception& error) {
      print_error("read the labels", error);
      return;
    }
    show_single_field_menu(item, QString::fromLatin1(field), options);
  };
  switch (item->column()) {
    case COL_FAVORITE:
      // A nonzero FAVORITE_ROLE sets 0 and anything else sets 1, so each click flips the flag.
      set_favorite(item->data(Qt::UserRole).toString(),
                   item->data(FAVORITE_ROLE).toInt() != 0 ? 0 : 1);
      break;
    case COL_BPM:
      _show_bpm_menu(item);
      break;
    case COL_STATUS:
      value_menu("status", "tag");
      break;
    case COL_CONTEXT:
      value_menu("type", "project_type");
      break;
    default:
      break;
  }
}

// Only the read-only text columns open the project. Favorite, BPM, Status and Context have click
// menus, and Key is editable, so a double click there is left to them.
void TrackNookWindow::on_double_click(QTableWidgetItem* item) {
  if (!item) return;
  switch (item->column()) {
    case COL_DAW:
    case COL_NAME:
    case COL_FOLDER:
    case COL_YEAR:
    case COL_MODIFIED: {
      const QString path = item->data(Qt::UserRole).toString();
      if (!path.isEmpty()) open_project(path);
      break;
    }
    default:
      break;
  }
}

void TrackNookWindow::show_single_field_menu(QTableWidgetItem* item, const QString& field,
                                             const QStringList& options) {
  const QString path = item->data(Qt::UserRole).toString();
  if (path.isEmpty()) return;
  const QString current = item->data(STORED_LABEL_ROLE).toString();
  QStringList values = options;
  // A label removed from the list still shows, last and checked, for the rows that carry it.
  if (!current.isEmpty() && !values.contains(current)) values << current;
  const QPoint at = _below_cell(item);

  QMenu menu(this);
  menu.setObjectName(QStringLiteral("fieldValueMenu"));
  MenuActions actions;
  for (const QString& value : values) {
    // Path, field and value are captured by value, so the action still holds after the table is
    // rebuilt during the menu.
    QAction* entry = actions.add(&menu, tr_(value), [this, path, field, value] {
      update_project_field(path, field, value);
    });
    entry->setCheckable(true);
    entry->setChecked(value == current);
  }
  actions.run(run_menu(menu, at));
}

// Reads the tempo from the catalogue rather than from the cell. A project with no stored row gets
// no menu, and an empty stored value is treated as "-".
void TrackNookWindow::_show_bpm_menu(QTableWidgetItem* item) {
  const QString path = item->data(Qt::UserRole).toString();
  if (path.isEmpty()) return;
  std::optional<catalogue::BpmValues> stored;
  try {
    stored = catalogue::project_bpm_values(get_db_path(config), path);
  } catch (const std::exception& error) {
    print_error("read the BPM", error);
    return;
  }
  if (!stored) return;
  const QString current = stored->bpm.isEmpty() ? QStringLiteral("-") : stored->bpm;
  const QString detected =
      stored->detected_bpm.isEmpty() ? QStringLiteral("-") : stored->detected_bpm;
  // False when the detected tempo is empty, "-" or "Err", so Restore is then disabled and its
  // label shows no number.
  const bool has_detected = !is_placeholder_bpm(detected);
  const QPoint at = _below_cell(item);

  QMenu menu(this);
  dim_disabled_entries(menu);
  MenuActions actions;
  // Each step is offered only where the cell holds a tempo to scale.
  using Correction = std::optional<QString> (*)(const QString&);
  const std::pair<const char*, Correction> steps[] = {{"×2", doubled_bpm},
                                                      {"÷2", halved_bpm},
                                                      {"×3/2", three_halves_bpm},
                                                      {"×2/3", two_thirds_bpm}};
  // Each correction is computed before the menu opens. An entry is disabled when its correction
  // gives no value.
  for (const auto& [text, correction] : steps) {
    const std::optional<QString> corrected = correction(current);
    actions
        .add(&menu, tr_(QString::fromUtf8(text)),
             [this, path, corrected] {
               if (corrected) _correct_bpm(path, *corrected);
             })
        ->setEnabled(corrected.has_value());
  }
  menu.addSeparator();
  actions.add(&menu, tr_(QStringLiteral("Enter BPM")) + QStringLiteral("…"),
              [this, path, current] { _input_bpm(path, current); });
  const QString restore_text = has_detected ? tr_(QStringLiteral("Restore Detected ({bpm})"),
                                                  {{QStringLiteral("bpm"), detected}})
                                            : tr_(QStringLiteral("Restore Detected"));
  QAction* restore =
      actions.add(&menu, restore_text, [this, path, detected] { _correct_bpm(path, detected); });
  // Restore is offered only when a detected tempo exists and differs from the current one.
  restore->setEnabled(has_detected && detected != current);
  actions.run(run_menu(menu, at));
}

// A placeholder tempo opens the dialog empty rather than showing "-" or "Err".
void TrackNookWindow::_input_bpm(const QString& path, const QString& current_bpm) {
  QInputDialog dialog(this);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(tr_(QStringLiteral("Enter BPM")));
  dialog.setLabelText(tr_(QStringLiteral("BPM")) + QStringLiteral(":"));
  dialog.setTextValue(is_placeholder_bpm(current_bpm) ? QString() : current_bpm);
  // A refused tempo opens the dialog again with the typed text and the reason under the field.
  while (run_dialog(dialog) == QDialog::Accepted) {
    const ValueInput entered = parse_bpm_input(dialog.textValue());
    if (entered.value) {
      // A valid tempo equal to the current one closes the dialog without writing.
      if (*entered.value != current_bpm) _correct_bpm(path, *entered.value);
      return;
    }
    dialog.setLabelText(tr_(QStringLiteral("BPM")) + QStringLiteral(":\n") +
                        tr_(entered.error, entered.error_values));
  }
}

// Acts on every selected row, each taken once and in ascending order.
void TrackNookWindow::show_context_menu(const QPoint& pos) {
  QTableWidgetItem* clicked = table->itemAt(pos);
  if (!clicked) return;
  const int column = clicked->column();

  QList<int> rows;
  // selectedIndexes gives one index per selected cell, so each row is added only once.
  for (const QModelIndex& index : table->selectionModel()->selectedIndexes())
    if (!rows.contains(index.row())) rows << index.row();
  if (rows.isEmpty()) return;
  std::sort(rows.begin(), rows.end());
  QStringList paths;
  // The path is read from the Favorite cell of each row; a row without that cell is skipped.
  for (int row : rows)
    if (const QTableWidgetItem* cell = table->item(row, COL_FAVORITE))
      paths << cell->data(Qt::UserRole).toString();
  // Reveal, Go to Parent Folder and Open Project act on the row under the pointer.
  const QString first_path = clicked->data(Qt::UserRole).toString();

  QStringList status_labels;
  QStringList context_labels;
  try {
    status_labels = get_option_labels(config, QStringLiteral("status"));
    context_labels = get_option_labels(config, QStringLiteral("type"));
  } catch (const std::exception& error) {
    print_error("read the labels", error);
    return;
  }
  // Read once, before the menu opens, so the Force entry reflects the state at that moment.
  const bool analysis_running = analyze_worker && analyze_worker->isRunning();
  const QPoint at = table->viewport()->mapToGlobal(pos);

  QMenu menu(this);
  dim_disabled_entries(menu);
  MenuActions actions;
  const auto add_value_menu = [&](const QString& title, const QString& field,
                                  const QStringList& labels) {
    QMenu* submenu = menu.addMenu(tr_(title));
    for (const QString& value : QStringList{QStringLiteral("-")} + labels)
      actions.add(submenu, tr_(value),
                  [this, paths, field, value] { batch_update_field(paths, field, value); });
  };
  add_value_menu(QStringLiteral("Set Status"), QStringLiteral("tag"), status_labels);
  add_value_menu(QStringLiteral("Set Context"), QStringLiteral("project_type"), context_labels);
  actions.add(&menu, tr_(QStringLiteral("Add to Favorites")),
              [this, paths] { batch_update_favorite(paths, 1); });
  actions.add(&menu, tr_(QStringLiteral("Remove from Favorites")),
              [this, paths] { batch_update_favorite(paths, 0); });
  // Notes are offered only when exactly one row is selected.
  if (paths.size() == 1)
    actions.add(&menu, tr_(QStringLiteral("Show Notes")),
                [this, path = paths.first()] { show_notes(path); });
  menu.addSeparator();
  actions.add(&menu, tr_(reveal_label()), [this, first_path] { reveal_project(first_path); });
  if (column == COL_FOLDER)
    actions.add(&menu, tr_(QStringLiteral("Go to Parent Folder")),
                [this, first_path] { open_project(containing_folder(first_path)); });
  menu.addSeparator();
  // The analysis entries appear only when audio analysis is enabled in the config.
  if (config.enable_audio_analysis) {
    actions
        .add(&menu, tr_(QStringLiteral("Analyze Audio (Force)")),
             [this, paths] { force_analyze_rows(paths); })
        ->setEnabled(!analysis_running);
    actions.add(&menu, tr_(QStringLiteral("Restore Before Last Analysis")),
                [this, paths] { restore_before_last_analysis(paths); });
    actions.add(&menu, tr_(QStringLiteral("Clear Analysis Result")),
                [this, paths] { clear_analysis_results(paths); });
  }
  actions.add(&menu, tr_(QStringLiteral("Open Project")),
              [this, first_path] { open_project(first_path); });
  actions.run(run_menu(menu, at));
}

// A project without notes opens the dialog empty. A read failure is printed and no dialog opens.
void TrackNookWindow::show_notes(const QString& path) {
  if (path.isEmpty()) return;
  QString notes;
  try {
    notes = catalogue::project_notes(get_db_path(config), path).value_or(QString());
  } catch (const std::exception& error) {
    print_error("read the notes", error);
    return;
  }
  NotesDialog dialog(notes, translator(), this);
  dialog.run_dialog = run_dialog;
  // The dialog is the connection's context, so the connection ends with the local dialog. A failed
  // save marks the dialog rather than closing it.
  connect(&dialog, &NotesDialog::note_saved, &dialog, [this, path, &dialog](const QString& text) {
    if (!save_notes(path, text)) dialog.mark_save_failed();
  });
  run_dialog(dialog);
}

}  // namespace tracknook
