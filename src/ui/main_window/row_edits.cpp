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
#include "core/database/connection.h"
#include "core/status_line.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

namespace {

// The projects columns a value menu may write; the SQL text only ever holds these names.
const char* label_field_update(const QString& field) {
  if (field == u"tag") return "UPDATE projects SET tag = ? WHERE path = ?";
  if (field == u"project_type") return "UPDATE projects SET project_type = ? WHERE path = ?";
  return nullptr;
}

void print_error(const char* action, const std::exception& error) {
  std::fprintf(stderr, "Could not %s: %s\n", action, error.what());
  std::fflush(stderr);
}

}  // namespace

bool TrackNookWindow::_store(const std::function<int(Connection&)>& write, QWidget* parent) {
  int changed = 0;
  try {
    changed = open_db(get_db_path(config), write);
  } catch (const std::exception& error) {
    print_error("save the change", error);
  }
  if (changed > 0) return true;
  _warn_not_saved(parent);
  return false;
}

void TrackNookWindow::_warn_not_saved(QWidget* parent) {
  if (!parent) parent = QApplication::activeModalWidget();
  QMessageBox box(QMessageBox::Warning, tr_(QStringLiteral("Error")),
                  tr_(QStringLiteral("The change could not be saved. The catalogue may be busy "
                                     "with a sync or an analysis, or the project is no longer in "
                                     "it.")),
                  QMessageBox::Ok, parent ? parent : this);
  run_dialog(box);
}

void TrackNookWindow::set_favorite(const QString& path, int value) {
  if (path.isEmpty()) return;
  if (_store([&](Connection& conn) {
        return conn.exec("UPDATE projects SET favorite = ? WHERE path = ?", value, path);
      }))
    refresh_table();
}

void TrackNookWindow::update_project_field(const QString& path, const QString& field,
                                           const QString& value) {
  const char* sql = label_field_update(field);
  if (path.isEmpty() || !sql) return;
  if (_store([&](Connection& conn) { return conn.exec(sql, value, path); })) refresh_table();
}

void TrackNookWindow::batch_update_field(const QStringList& paths, const QString& field,
                                         const QString& value) {
  const char* sql = label_field_update(field);
  if (!sql || paths.isEmpty()) return;
  if (_store([&](Connection& conn) {
        int changed = 0;
        for (const QString& path : paths)
          changed += conn.exec(sql, value, path);
        return changed;
      }))
    refresh_table();
}

void TrackNookWindow::batch_update_favorite(const QStringList& paths, int value) {
  if (paths.isEmpty()) return;
  if (_store([&](Connection& conn) {
        int changed = 0;
        for (const QString& path : paths)
          changed += conn.exec("UPDATE projects SET favorite = ? WHERE path = ?", value, path);
        return changed;
      }))
    refresh_table();
}

void TrackNookWindow::_correct_bpm(const QString& path, const QString& new_bpm) {
  if (_store([&](Connection& conn) {
        return conn.exec("UPDATE projects SET bpm = ? WHERE path = ?", new_bpm, path);
      }))
    refresh_table();
}

bool TrackNookWindow::save_notes(const QString& path, const QString& notes) {
  return _store([&](Connection& conn) {
    return conn.exec("UPDATE projects SET notes = ? WHERE path = ?", notes, path);
  });
}

void TrackNookWindow::update_cell_to_db(QTableWidgetItem* item) {
  if (!item) return;
  const int column = item->column();
  if (column != COL_BPM && column != COL_KEY) return;

  QString value = item->text().trimmed();
  if (value.isEmpty()) value = QStringLiteral("-");
  if (item->text() != value) {
    const QSignalBlocker blocker(table);
    item->setText(value);
  }
  // The edited cell carries its project's path itself; with sorting on, the new value may
  // already have moved the row.
  const QString path = item->data(Qt::UserRole).toString();
  const char* field = column == COL_BPM ? "bpm" : "key_sig";
  const std::string sql = std::string("UPDATE projects SET ") + field + " = ? WHERE path = ?";

  int changed = 0;
  try {
    changed =
        open_db(get_db_path(config), [&](Connection& conn) { return conn.exec(sql, value, path); });
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Cell Update Error: ") + QString::fromUtf8(error.what()));
  }
  if (changed > 0) return;
  const bool shown = _show_cell_stored_value(item, field);
  // The table is still inside the cell's change (and maybe its editor's commit): the rebuild and
  // the warning box with its event loop wait until that has finished.
  QTimer::singleShot(0, this, [this, shown] {
    if (!shown) refresh_table();
    _warn_not_saved(this);
  });
}

bool TrackNookWindow::_show_cell_stored_value(QTableWidgetItem* item, const char* field) {
  std::optional<QString> stored;
  try {
    const QString path = item->data(Qt::UserRole).toString();
    open_db(get_db_path(config), [&](Connection& conn) {
      SQLite::Statement query =
          conn.prepare(std::string("SELECT ") + field + " FROM projects WHERE path = ?");
      Connection::bind_all(query, path);
      if (query.executeStep()) stored = column_text(query, 0);
    });
  } catch (const std::exception& error) {
    print_error("read the stored value", error);
  }
  if (!stored) return false;  // the project is gone (or unreadable)
  const QSignalBlocker blocker(table);
  item->setText(*stored);
  return true;
}

void TrackNookWindow::restore_before_last_analysis(const QStringList& paths) {
  int restored = 0;
  try {
    open_db(get_db_path(config), [&](Connection& conn) {
      for (const QString& path : paths) {
        SQLite::Statement newest = conn.prepare(
            "SELECT id, bpm, key_sig, analyzed_audio FROM analysis_history "
            "WHERE project_path = ? ORDER BY id DESC LIMIT 1");
        Connection::bind_all(newest, path);
        if (!newest.executeStep()) continue;
        const long long id = newest.getColumn(0).getInt64();
        QString bpm = column_text(newest, 1);
        QString key = column_text(newest, 2);
        const QString audio = column_text(newest, 3);
        newest.reset();
        if (bpm.isEmpty()) bpm = QStringLiteral("-");
        if (key.isEmpty()) key = QStringLiteral("-");
        // History of a project that is no longer listed stays for a later sync to settle.
        if (conn.exec("UPDATE projects SET bpm = ?, key_sig = ?, analyzed_audio = ? "
                      "WHERE path = ?",
                      bpm, key, audio, path) == 0)
          continue;
        conn.exec("DELETE FROM analysis_history WHERE id = ?", id);
        ++restored;
      }
    });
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
  question.setDefaultButton(QMessageBox::No);
  run_dialog(question);
  if (question.clickedButton() != question.button(QMessageBox::Yes)) return;

  if (_store([&](Connection& conn) {
        int changed = 0;
        for (const QString& path : paths) {
          changed += conn.exec(
              "UPDATE projects SET bpm = '-', key_sig = '-', analyzed_audio = '', "
              "detected_bpm = '-' WHERE path = ?",
              path);
          conn.exec("DELETE FROM analysis_history WHERE project_path = ?", path);
        }
        return changed;
      }))
    refresh_table();
}

}  // namespace tracknook
