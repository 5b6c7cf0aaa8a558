// The writes behind the row actions: favourite, status and context, BPM, in-place edits, notes,
// restoring and clearing analysis results. Each write is one transaction; a write that fails or
// changes nothing is told to the user, never passed off as saved.
#include <QApplication>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <optional>

#include "core/database/catalogue.h"
#include "core/database/project_edits.h"
#include "core/database/project_rows.h"
#include "core/status_line.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

namespace {

// Writes the action and the exception's message as one line on stderr and flushes at once, so the
// line is out even if the program stops soon after. The user is told separately, by a warning box
// or by the caller's return value.
void print_error(const char* action, const std::exception& error) {
  std::fprintf(stderr, "Could not %s: %s\n", action, error.what());
  std::fflush(stderr);
}

}  // namespace

// Runs one catalogue write against the configured database path and reads its result as the number
// of rows changed. Only a count above zero counts as saved. A thrown exception leaves changed at
// 0, so it ends the same way as a write that matched nothing: one warning and a false return.
// Callers refresh the table only on true.
bool TrackNookWindow::_store(const std::function<int(const QString& db_path)>& write,
                             QWidget* parent) {
  int changed = 0;
  try {
    changed = write(get_db_path(config));
  } catch (const std::exception& error) {
    print_error("save the change", error);
  }
  if (changed > 0) return true;
  _warn_not_saved(parent);
  return false;
}

// With no parent given, the warning attaches to whichever dialog is currently modal, so it opens
// over that dialog. If no dialog is modal, it attaches to the main window.
void TrackNookWindow::_warn_not_saved(QWidget* parent) {
  if (!parent) parent = QApplication::activeModalWidget();
  QMessageBox box(QMessageBox::Warning, tr_(QStringLiteral("Error")),
                  tr_(QStringLiteral("The change could not be saved. The catalogue may be busy "
                                     "with a sync or an analysis, or the project is no longer in "
                                     "it.")),
                  QMessageBox::Ok, parent ? parent : this);
  run_dialog(box);
}

// An empty path returns without writing and without a warning. Otherwise the single path goes in
// as a one-element list.
void TrackNookWindow::set_favorite(const QString& path, int value) {
  if (path.isEmpty()) return;
  if (_store([&](const QString& db) { return catalogue::set_favorite(db, {path}, value); }))
    refresh_table();
}

void TrackNookWindow::update_project_field(const QString& path, const QString& field,
                                           const QString& value) {
  // The field name is mapped before anything else. An unknown name returns as quietly as an empty
  // path: no write and no warning.
  const std::optional<catalogue::LabelField> label = catalogue::label_field_named(field);
  if (path.isEmpty() || !label) return;
  if (_store([&](const QString& db) { return catalogue::set_label(db, {path}, *label, value); }))
    refresh_table();
}

void TrackNookWindow::batch_update_field(const QStringList& paths, const QString& field,
                                         const QString& value) {
  // This is the same write for many paths in one call. Because _store only checks for a count
  // above zero, a batch where only some of the paths matched still counts as saved.
  const std::optional<catalogue::LabelField> label = catalogue::label_field_named(field);
  if (!label || paths.isEmpty()) return;
  if (_store([&](const QString& db) { return catalogue::set_label(db, paths, *label, value); }))
    refresh_table();
}

void TrackNookWindow::batch_update_favorite(const QStringList& paths, int value) {
  if (paths.isEmpty()) return;
  if (_store([&](const QString& db) { return catalogue::set_favorite(db, paths, value); }))
    refresh_table();
}

// The new BPM goes to the catalogue as text, unparsed here.
void TrackNookWindow::_correct_bpm(const QString& path, const QString& new_bpm) {
  if (_store([&](const QString& db) {
        return catalogue::set_value(db, path, catalogue::EditedValue::bpm, new_bpm);
      }))
    refresh_table();
}

// Unlike the other writers, this one returns the outcome to its caller and leaves the table
// untouched.
bool TrackNookWindow::save_notes(const QString& path, const QString& notes) {
  return _store([&](const QString& db) { return catalogue::set_notes(db, path, notes); });
}

// This is the slot for every itemChanged of the table. Only BPM and Key cells are written; a
// change in any other column returns here.
void TrackNookWindow::update_cell_to_db(QTableWidgetItem* item) {
  if (!item) return;
  const int column = item->column();
  if (column != COL_BPM && column != COL_KEY) return;

  QString value = item->text().trimmed();
  // An emptied cell stores the placeholder "-", the same one a cleared analysis leaves. For
  // example, "  128 " becomes "128" and "   " becomes "-".
  if (value.isEmpty()) value = QStringLiteral("-");
  if (item->text() != value) {
    // Rewriting the trimmed text would emit itemChanged again and re-enter this slot. The blocker
    // stops that.
    const QSignalBlocker blocker(table);
    item->setText(value);
  }
  // The edited cell carries its project's path itself; with sorting on, the new value may
  // already have moved the row.
  const QString path = item->data(Qt::UserRole).toString();
  const catalogue::EditedValue field =
      column == COL_BPM ? catalogue::EditedValue::bpm : catalogue::EditedValue::key;

  // The write is done here rather than through _store, because on failure the cell must first show
  // the stored value again, and the warning must wait.
  int changed = 0;
  try {
    changed = catalogue::set_value(get_db_path(config), path, field, value);
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Cell Update Error: ") + QString::fromUtf8(error.what()));
  }
  // On failure the cell goes back to the catalogue's value. If that value cannot be read, the
  // whole table is rebuilt instead.
  if (changed > 0) return;
  const bool shown = _show_cell_stored_value(item, field);
  // The table is still inside the cell's change (and maybe its editor's commit): the rebuild and
  // the warning box with its event loop wait until that has finished.
  QTimer::singleShot(0, this, [this, shown] {
    if (!shown) refresh_table();
    _warn_not_saved(this);
  });
}

// Reads the catalogue's current value for the cell's project and field and puts it back into the
// cell without emitting itemChanged. It returns false when the read throws or finds nothing; the
// cell then keeps the text the user typed.
bool TrackNookWindow::_show_cell_stored_value(QTableWidgetItem* item,
                                              catalogue::EditedValue field) {
  std::optional<QString> stored;
  try {
    const QString path = item->data(Qt::UserRole).toString();
    stored = catalogue::project_value(get_db_path(config), path, field);
  } catch (const std::exception& error) {
    print_error("read the stored value", error);
  }
  if (!stored) return false;  // the project is gone (or unreadable)
  const QSignalBlocker blocker(table);
  item->setText(*stored);
  return true;
}

// A thrown error warns and returns without refreshing. A completed call always refreshes, even
// when nothing was restored. A count of 0 then adds an information box saying no history was
// found.
void TrackNookWindow::restore_before_last_analysis(const QStringList& paths) {
  int restored = 0;
  try {
    restored = catalogue::restore_before_last_analysis(get_db_path(config), paths);
  } catch (const std::exception& error) {
    print_error("restore the analysis results", error);
    _warn_not_saved(this);
    return;
  }
  refresh_table();
  if (restored > 0) return;
  QMessageBox box(QMessageBox::Information, tr_(QStringLiteral("Restore Before Last Analysis")),
                  tr_(QStringLiteral("No analysis history was found. Use Clear Analysis Result "
                                     "for results created before V0.5.0.")),
                  QMessageBox::Ok, this);
  run_dialog(box);
}

void TrackNookWindow::clear_analysis_results(const QStringList& paths) {
  QMessageBox question(QMessageBox::Question, tr_(QStringLiteral("Clear Analysis Result")),
                       tr_(QStringLiteral("Clear selected analysis results?")) +
                           QStringLiteral("\n\n") +
                           tr_(QStringLiteral("This resets BPM and Key to '-' and removes the "
                                              "detected audio reference.")),
                       QMessageBox::Yes | QMessageBox::No, this);
  // No is the default button, so the box declines unless Yes is chosen. Any outcome other than a
  // click on Yes returns without writing.
  question.setDefaultButton(QMessageBox::No);
  run_dialog(question);
  if (question.clickedButton() != question.button(QMessageBox::Yes)) return;

  if (_store([&](const QString& db) { return catalogue::clear_analysis_results(db, paths); }))
    refresh_table();
}

}  // namespace tracknook
