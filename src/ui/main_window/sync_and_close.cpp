// Sync control and the orderly close: the window never closes underneath a running worker.
#include <QCloseEvent>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include "audio/analyze_worker.h"
#include "core/database/catalogue.h"
#include "core/database/sync_worker.h"
#include "core/machine/machine_check_worker.h"
#include "core/updater/update_worker.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/sync_button.h"

namespace tracknook {

void TrackNookWindow::update_sync_button_text(std::optional<bool> syncing) {
  const bool running = syncing.value_or(sync_worker && sync_worker->isRunning());
  if (_close_requested)
    // The disabled window is waiting for its workers; say so where the user looks for activity.
    sync_button->setText(tr_(QStringLiteral("Closing...")));
  else
    sync_button->setText(running ? tr_(QStringLiteral("Syncing...")) : tr_(QStringLiteral("Sync")));
}

void TrackNookWindow::start_sync() {
  if (_close_requested) return;  // a closing window starts no worker
  // The reading of contents stops after the project it is on: the sync holds the catalogue's
  // write lock for its whole run, and may remove projects; a read after the sync goes on.
  _interrupt_contents_read();
  update_sync_button_text(true);
  sync_button->setEnabled(false);

  // The running sync read its scan roots when it began; a folder added since then is walked by
  // one more sync, started when the running one has ended. Several requests meanwhile make one.
  if (sync_worker && sync_worker->isRunning()) {
    _sync_requested_again = true;
    return;
  }
  _sync_requested_again = false;

  // Never replaces a running worker: the previous one has ended (at most it is leaving run()).
  sync_worker = std::make_unique<SyncWorker>(get_db_path(config));
  connect(sync_worker.get(), &SyncWorker::finished_sync, this, &TrackNookWindow::on_sync_finished);
  connect(sync_worker.get(), &QThread::finished, this, &TrackNookWindow::_on_sync_thread_finished);
  sync_worker->start();
}

void TrackNookWindow::on_sync_finished() {
  if (_sync_requested_again && !_close_requested) {
    // The next sync follows at once; keep the button in its syncing state until that one ends.
    refresh_table();
    return;
  }
  update_sync_button_text(false);
  sync_button->setEnabled(true);
  refresh_table();
  _start_contents_read();
  start_machine_check();
}

void TrackNookWindow::_on_sync_thread_finished() {
  // finished_sync comes first when the run emits it, so the table is already up to date here.
  if (!_sync_requested_again) return;
  _sync_requested_again = false;
  if (!_close_requested) start_sync();
}

QList<QThread*> TrackNookWindow::_running_workers() const {
  QList<QThread*> running;
  for (QThread* worker :
       {static_cast<QThread*>(analyze_worker.get()), static_cast<QThread*>(sync_worker.get()),
        static_cast<QThread*>(_update_worker.get()), contents_worker.get()})
    if (worker && worker->isRunning()) running << worker;
  return running;
}

void TrackNookWindow::closeEvent(QCloseEvent* event) {
  // A close request cannot be withdrawn: no check, batch or dialog starts from here on.
  _close_requested = true;
  if (_update_check_timer) _update_check_timer->stop();
  _show_contents_progress();  // gone: the closing window reports nothing while it waits
  _stop_machine_check();
  const QList<QThread*> running = _running_workers();
  if (running.isEmpty()) {
    _save_ui_state();
    QMainWindow::closeEvent(event);
    return;
  }

  _close_pending = true;
  _close_when_analysis_finishes = analyze_worker && analyze_worker->isRunning();
  setEnabled(false);
  _show_closing_state();
  for (QThread* worker : running) {
    worker->requestInterruption();
    const auto id = reinterpret_cast<quintptr>(worker);
    if (_close_waiting_on.contains(id)) continue;
    _close_waiting_on.insert(id);
    connect(worker, &QThread::finished, this, [this, id] { _worker_finished_while_closing(id); });
  }
  // A worker that ended between the check above and its connection is caught here.
  QTimer::singleShot(0, this, [this] { _worker_finished_while_closing(); });
  event->ignore();
}

void TrackNookWindow::_show_closing_state() {
  if (property("closing").toBool()) return;
  // The sheet dims the controls of a closing window; its widgets re-read the sheet to see that.
  setProperty("closing", true);
  for (QWidget* widget : findChildren<QWidget*>()) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
  }
  update_sync_button_text();
}

void TrackNookWindow::_worker_finished_while_closing(std::optional<quintptr> worker_id) {
  if (worker_id) _close_waiting_on.remove(*worker_id);
  QSet<quintptr> still_running;
  for (QThread* worker : _running_workers()) {
    const auto id = reinterpret_cast<quintptr>(worker);
    if (_close_waiting_on.contains(id)) still_running.insert(id);
  }
  _close_waiting_on = still_running;
  if (_close_pending && _close_waiting_on.isEmpty()) {
    _close_pending = false;
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

}  // namespace tracknook
