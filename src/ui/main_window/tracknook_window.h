// The program's only main window. Its behaviour is split by concern over several files:
// tracknook_window.cpp (frame, start-up, texts), project_table.cpp (filling, filtering, sorting,
// counts), sync_and_close.cpp (sync control and the orderly close) and window_state.cpp
// (remembered state, language toggle, column order, logical size), analysis_controls.cpp (the
// Analyze Audio button and its batches), contents_reading.cpp (reading what is inside each
// project after a sync) and update_notifications.cpp (the update check).
#pragma once

#include <QMainWindow>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "audio/analysis_process_budget.h"
#include "audio/analyze_worker.h"
#include "core/config.h"
#include "core/updater/update_client.h"
#include "core/updater/update_info.h"
#include "ui/translate_fn.h"

class QAction;
class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSettings;
class QSplitter;
class QPushButton;
class QTableWidgetItem;
class QThread;
class QTimer;
class QMessageBox;
class QVBoxLayout;

namespace tracknook {

namespace catalogue {
enum class EditedValue;
}
class DetailsPanel;
class FooterIconButton;
class MachineCheckWorker;
class HoverMarqueeDelegate;
class MarqueeTableWidget;
class PreviewStrip;
class SyncButton;
class SyncWorker;
class UpdateWorker;

class TrackNookWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Logical table columns; every part of the window addresses columns by these indexes.
  enum Column {
    COL_FAVORITE = 0,
    COL_DAW,
    COL_NAME,
    COL_FOLDER,
    COL_BPM,
    COL_KEY,
    COL_YEAR,
    COL_STATUS,
    COL_CONTEXT,
    COL_MODIFIED,
    COLUMN_COUNT
  };
  // Item data roles of the table's cells besides Qt::UserRole (the project's path).
  static constexpr int FAVORITE_ROLE = Qt::UserRole + 1;
  static constexpr int STORED_LABEL_ROLE = Qt::UserRole + 2;
  // On the Name cell: how many of the project's plugins and samples are missing on this machine.
  static constexpr int MISSING_ROLE = Qt::UserRole + 3;

  static constexpr int MINIMUM_WIDTH = 800;
  static constexpr int MINIMUM_HEIGHT = 500;
  static constexpr int DEFAULT_WIDTH = 1100;
  static constexpr int DEFAULT_HEIGHT = 600;

  explicit TrackNookWindow(const AppConfig& config, QWidget* parent = nullptr);
  ~TrackNookWindow() override;

  // The window's translation shortcut (not named tr: every QObject class has a static tr).
  QString tr_(const QString& text, const QVariantMap& values = {}) const;
  // A callable that translates for the window's language at the moment of each call.
  TranslateFn translator() const;
  // The tooltip of a BPM or key cell: what a placeholder means, why a value failed (`error`, as
  // the analysis stored it), or the audio a value was read from.
  QString value_tooltip(const QString& value, const QString& audio_name,
                        const QString& error) const;

  // Frame (tracknook_window.cpp).
  // "zh" when the system's locale is Chinese, otherwise "en": the language before the user picks.
  static QString system_language();
  void apply_language();
  void on_favorites_toggled();
  void update_favorites_button_text();
  void open_manage_folders();

  // Project table (project_table.cpp).
  void refresh_table();
  void on_sort_column_clicked(int column);

  // Details panel and the check of plugins and samples on this machine (details_controls.cpp).
  void set_details_visible(bool visible);
  // Shows the projects that use the plugin (the search "plugin:NAME").
  void search_for_plugin(const QString& name);
  void start_machine_check();

  // Sync control and orderly close (sync_and_close.cpp).
  void start_sync();
  void on_sync_finished();
  void update_sync_button_text(std::optional<bool> syncing = std::nullopt);

  // Remembered state (window_state.cpp).
  void toggle_language();
  // Shows the window in "en" or "zh" and remembers the choice.
  void set_language(const QString& new_language);

  // Analysis controls (analysis_controls.cpp).
  void start_analyze_all();
  void force_analyze_rows(const QStringList& paths);
  void on_analyze_progress(int current, int total);
  void on_analyze_finished(int skipped = 0);
  // The Analyze Audio button: starts a batch, or while one runs, stops it (analysis_feedback.cpp).
  void on_analyze_button_clicked();
  void stop_analysis();

  // Seams: the analysis program (empty: this executable), how an update check asks the service,
  // and how a download page is opened. Tests replace them; the defaults are the real ones.
  QString analysis_program;
  // How many analysis processes run at once, batches and the reading of contents together.
  int analysis_processes = analysis_process_count();
  // The slots of those processes, shared by analysis batches and the reading of contents.
  std::shared_ptr<AnalysisProcessBudget> process_budget();
  std::function<UpdateResult(const QString& app_id, const QString& current_version,
                             const UpdateCheckOptions& options)>
      update_check = [](const QString& app_id, const QString& current_version,
                        const UpdateCheckOptions& options) {
        return check_for_update(app_id, current_version, options);
      };
  UpdateCheckOptions update_check_options;
  std::function<bool(const QString& url)> open_download_page;  // set to open_url by the window

  // Settings, CSV export and About (settings_and_about.cpp, csv_export.cpp).
  void open_settings();
  void show_about();
  void export_csv();
  // True while a sync, an analysis or the reading of contents may be writing to the catalogue.
  bool catalogue_workers_running() const;

  const AppConfig config;
  QString language;

  // Background workers. The window owns each until the next of its kind replaces it, and never
  // releases one whose thread runs. The analysis worker is an AnalyzeWorker, held as its thread.
  std::unique_ptr<SyncWorker> sync_worker;
  std::unique_ptr<MachineCheckWorker> machine_check_worker;
  std::unique_ptr<QThread> analyze_worker;
  std::optional<std::pair<int, int>> analysis_progress;
  // The reading of project contents after a sync (contents_reading.cpp), a ContentsWorker held as
  // its thread, and its last progress; none when no read runs.
  std::unique_ptr<QThread> contents_worker;
  std::optional<std::pair<int, int>> contents_progress;
  // The newer release last found; none while checking and when none is known.
  std::optional<UpdateInfo> update_info;

  QString quick_selector_kind = QStringLiteral("status");
  QString icon_path;

  QLabel* logo_label = nullptr;
  QLabel* subtitle = nullptr;
  QLabel* signature_label = nullptr;
  QLineEdit* search_input = nullptr;
  QLabel* quick_selector_label = nullptr;  // names what the quick selector filters
  QComboBox* status_combo = nullptr;
  QPushButton* favorites_button = nullptr;
  QPushButton* export_button = nullptr;
  QPushButton* settings_button = nullptr;
  QPushButton* manage_button = nullptr;
  SyncButton* sync_button = nullptr;
  QPushButton* analyze_button = nullptr;  // none when the edition has analysis switched off
  MarqueeTableWidget* table = nullptr;
  QSplitter* details_splitter = nullptr;  // the table and the details panel side by side
  DetailsPanel* details_panel = nullptr;
  QPushButton* details_button = nullptr;
  std::unique_ptr<HoverMarqueeDelegate> name_marquee_delegate;
  QWidget* empty_state_widget = nullptr;
  QLabel* empty_state_title = nullptr;
  QLabel* empty_state_body = nullptr;
  QPushButton* empty_add_folder_button = nullptr;
  QWidget* footer_widget = nullptr;
  QLabel* version_label = nullptr;
  FooterIconButton* translation_button = nullptr;
  FooterIconButton* update_button = nullptr;
  QPushButton* about_button = nullptr;
  QLabel* project_count_label = nullptr;
  QProgressBar* analysis_progress_bar = nullptr;  // in the footer while a batch runs
  QLabel* contents_progress_label = nullptr;      // in the footer while contents are read
  PreviewStrip* preview_strip = nullptr;          // below the table (preview_controls.cpp)

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _build_ui();
  void _build_title_row(QVBoxLayout* root);
  void _build_controls_row(QVBoxLayout* root);
  void _build_table();
  void _build_empty_state();
  QWidget* _wrap_table_with_details();
  void _show_selected_details();
  void _restore_details_state(QSettings& settings);
  void _save_details_state(QSettings& settings);
  void _stop_machine_check();
  void _build_footer();
  void _build_preview(QVBoxLayout* root);
  // The output device chosen in Settings (empty: the system default), handed to the strip with
  // whether the system has any output.
  void _apply_output_device();
  QByteArray _output_device() const;
  void _set_output_device(const QByteArray& device_id);

  bool _start_analysis(const QStringList& paths, bool pass_over_settled = false);
  void _set_analyze_button_text(const QString& text);
  void _set_analysis_progress_text(int current, int total);
  void _on_analysis_failed(const QString& error);
  // Shows a project's new analysis values in its row, where it has one, without refilling the
  // table; the sort moves the row when the sorted column changed.
  void _on_project_written(const QString& path, const catalogue::StoredAnalysis& values);
  // The end notice of a batch (analysis_feedback.cpp); false when it was not shown because it
  // would repeat the last one word for word.
  bool _show_analysis_notice(int skipped);

  void _check_update(bool manual = false);
  void _on_update_checked(const UpdateResult& result);
  void _set_update_available(bool available);
  void _show_update_version_tooltip();
  void _show_update_dialog(const UpdateInfo& info);
  void _on_update_click();
  // Message boxes run here, never while a close is pending (the window is finishing work then).
  int _exec_message_box(QMessageBox& box);

  void _populate_quick_selector(const std::optional<QString>& selected_value = std::nullopt);
  QString _current_quick_filter() const;
  void _update_project_count(int shown, int total, const QHash<QString, int>& daw_counts);
  void _update_empty_state(int total);
  void _position_empty_state();

  void _on_sync_thread_finished();
  void _start_contents_read();
  void _interrupt_contents_read();
  void _on_contents_progress(int current, int total);
  void _show_contents_progress();
  void _on_contents_read_finished();
  void _show_closing_state();
  void _worker_finished_while_closing(std::optional<quintptr> worker_id = std::nullopt);
  QList<QThread*> _running_workers() const;

  void _restore_ui_state();
  void _save_ui_state();
  QList<int> _column_order() const;
  void _save_column_order();
  void _restore_column_order();
  void _on_table_section_moved(int logical_index, int old_visual, int new_visual);
  void _restore_logical_size();

  // Small screens (window_layout.cpp).
  void _update_toolbar_layout();
  void _fit_columns();
  void _on_column_resized(int column, int old_width, int new_width);
  void _size_quick_selector();
  QGridLayout* _controls_layout = nullptr;
  QHBoxLayout* _title_row = nullptr;
  QWidget* _toolbar_buttons = nullptr;
  bool _toolbar_wrapped = false;
  QList<int> _preferred_widths;  // the widths the columns take when there is room
  bool _fitting_columns = false;

  std::unique_ptr<UpdateWorker> _update_worker;
  bool _manual_update_check = false;
  bool _close_when_analysis_finishes = false;
  bool _close_pending = false;
  // Set by the first close request and never cleared: no worker, check or dialog starts after it.
  bool _close_requested = false;
  QSet<quintptr> _close_waiting_on;
  // A sync asked for while one runs; it starts when the running one has ended.
  bool _sync_requested_again = false;
  // A sync ended while a reading of contents was still stopping; one more read follows it.
  bool _contents_read_again = false;
  std::shared_ptr<AnalysisProcessBudget> _process_budget;
  std::optional<QSize> _logical_size;
  std::optional<QSize> _pending_logical_size;
  int _sort_column = COL_MODIFIED;
  Qt::SortOrder _sort_order = Qt::DescendingOrder;
  bool _restoring_column_order = false;

  QTimer* _search_timer = nullptr;
  // The running batch: its projects, the history row it started after, whether Stop was pressed.
  QStringList _analysis_targets;
  long long _analysis_history_mark = 0;
  bool _analysis_stop_requested = false;
  // What the last end notice said, so the same outcome for the same projects is not told twice.
  QString _last_analysis_notice;
  // The error that ended the running batch, if any; reported instead of the completion notice.
  std::optional<QString> _analysis_error;
  QTimer* _update_check_timer = nullptr;
  // Makes the day's copy of the catalogue at start-up; waited for when the window goes.
  std::unique_ptr<QThread> _backup_thread;

  // Row editing and menus (row_actions.cpp, row_edits.cpp).
 public:
  void on_item_click(QTableWidgetItem* item);
  void on_double_click(QTableWidgetItem* item);
  void update_cell_to_db(QTableWidgetItem* item);
  void show_single_field_menu(QTableWidgetItem* item, const QString& field,
                              const QStringList& options);
  void update_project_field(const QString& path, const QString& field, const QString& value);
  void show_context_menu(const QPoint& pos);
  void batch_update_field(const QStringList& paths, const QString& field, const QString& value);
  void batch_update_favorite(const QStringList& paths, int value);
  void restore_before_last_analysis(const QStringList& paths);
  void clear_analysis_results(const QStringList& paths);
  void show_notes(const QString& path);
  // False when the notes were not stored (the user has been told).
  bool save_notes(const QString& path, const QString& notes);
  void set_favorite(const QString& path, int value);
  // Open or show a project (or folder) through the desktop; a project that is offline or has no
  // program to open it is explained in a short message (open_feedback.cpp).
  void open_project(const QString& path);
  void reveal_project(const QString& path);

  // Every menu and modal box of the row actions runs through these two; tests replace them to
  // answer without a nested event loop.
  std::function<QAction*(QMenu& menu, const QPoint& global_pos)> run_menu =
      [](QMenu& menu, const QPoint& global_pos) { return _exec_menu(menu, global_pos); };
  std::function<int(QDialog& dialog)> run_dialog = [](QDialog& dialog) {
    return _exec_dialog(dialog);
  };

 private:
  static QAction* _exec_menu(QMenu& menu, const QPoint& global_pos);
  static int _exec_dialog(QDialog& dialog);
  void _show_bpm_menu(QTableWidgetItem* item);
  void _correct_bpm(const QString& path, const QString& new_bpm);
  void _input_bpm(const QString& path, const QString& current_bpm);
  QPoint _below_cell(QTableWidgetItem* item) const;
  // Runs one write transaction returning the number of changed rows. A failure (an error, or no
  // row changed) is shown in a warning box over parent and gives false.
  bool _store(const std::function<int(const QString& db_path)>& write, QWidget* parent = nullptr);
  void _warn_not_saved(QWidget* parent);
  // Shows the stored value in an edited cell again; false when the project has no row.
  bool _show_cell_stored_value(QTableWidgetItem* item, catalogue::EditedValue field);
};

}  // namespace tracknook
