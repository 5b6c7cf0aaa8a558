// The details panel beside the table (shown and hidden by the Details button, remembered with the
// window state), the plugin search it starts, and the check of plugins and samples on this
// machine that follows every sync.
#include <QBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <exception>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/option_labels.h"
#include "core/machine/machine_check_worker.h"
#include "core/search_query.h"
#include "core/status_line.h"
#include "ui/details/details_panel.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

namespace {

const QString DETAILS_VISIBLE_KEY = QStringLiteral("details_visible");
const QString DETAILS_SPLITTER_KEY = QStringLiteral("details_splitter");

}  // namespace

QWidget* TrackNookWindow::_wrap_table_with_details() {
  details_splitter = new QSplitter(Qt::Horizontal);
  details_splitter->setChildrenCollapsible(false);
  details_splitter->setHandleWidth(6);
  details_panel = new DetailsPanel(translator());
  details_splitter->addWidget(table);
  details_splitter->addWidget(details_panel);
  details_splitter->setStretchFactor(0, 1);
  details_splitter->setStretchFactor(1, 0);
  details_splitter->setSizes({DEFAULT_WIDTH - 356, 320});
  details_panel->hide();

  details_button = new QPushButton;
  details_button->setObjectName(QStringLiteral("detailsToggle"));
  details_button->setCheckable(true);
  details_button->setFixedHeight(30);
  details_button->setFixedWidth(96);
  // At the right of the title row: the row of controls below has no room left at the smallest
  // window size.
  _title_row->addWidget(details_button, 0, Qt::AlignRight | Qt::AlignBottom);
  connect(details_button, &QPushButton::toggled, this, &TrackNookWindow::set_details_visible);
  connect(table, &QTableWidget::itemSelectionChanged, this,
          &TrackNookWindow::_show_selected_details);
  connect(details_panel, &DetailsPanel::plugin_activated, this,
          &TrackNookWindow::search_for_plugin);
  connect(details_panel, &DetailsPanel::reveal_requested, this, &TrackNookWindow::reveal_project);
  return details_splitter;
}

void TrackNookWindow::set_details_visible(bool visible) {
  if (details_button->isChecked() != visible) details_button->setChecked(visible);
  details_panel->setVisible(visible);
  if (visible) _show_selected_details();
}

void TrackNookWindow::_show_selected_details() {
  if (!details_panel || !details_panel->isVisibleTo(this)) return;
  QString path;
  if (const QTableWidgetItem* current = table->currentItem(); current && current->isSelected())
    path = current->data(Qt::UserRole).toString();
  else if (const QList<QTableWidgetItem*> selected = table->selectedItems(); !selected.isEmpty())
    path = selected.first()->data(Qt::UserRole).toString();
  if (details_panel->details() && details_panel->details()->path == path && !path.isEmpty()) return;
  try {
    details_panel->show_project(get_db_path(config), path);
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Details Error: ") + QString::fromUtf8(error.what()));
    details_panel->show_details(std::nullopt);
  }
}

void TrackNookWindow::search_for_plugin(const QString& name) {
  search_input->setText(plugin_search_text(name));
  // At once, not after the typing pause: the click is the whole input.
  _search_timer->stop();
  refresh_table();
}

void TrackNookWindow::_restore_details_state(QSettings& settings) {
  const QByteArray sizes = settings.value(DETAILS_SPLITTER_KEY).toByteArray();
  if (!sizes.isEmpty()) details_splitter->restoreState(sizes);
  set_details_visible(settings.value(DETAILS_VISIBLE_KEY).toString() == u"true");
}

void TrackNookWindow::_save_details_state(QSettings& settings) {
  settings.setValue(DETAILS_VISIBLE_KEY,
                    details_button->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
  settings.setValue(DETAILS_SPLITTER_KEY, details_splitter->saveState());
}

void TrackNookWindow::_stop_machine_check() {
  // It stops within one project's check and keeps what it wrote, so the close need not wait.
  if (!machine_check_worker || !machine_check_worker->isRunning()) return;
  machine_check_worker->requestInterruption();
  machine_check_worker->wait();
}

void TrackNookWindow::start_machine_check() {
  if (_close_requested) return;
  if (machine_check_worker && machine_check_worker->isRunning()) return;
  QStringList user_folders;
  try {
    user_folders = plugin_folders_from_text(
        get_app_preference(config, PLUGIN_FOLDERS_KEY, QString()).value_or(QString()));
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Plugin Check Error: ") + QString::fromUtf8(error.what()));
  }
  machine_check_worker = std::make_unique<MachineCheckWorker>(
      get_db_path(config), plugin_folders_to_check(user_folders));
  connect(machine_check_worker.get(), &MachineCheckWorker::finished_check, this,
          [this](int, int changed) {
            // New marks in the table; the panel shows the same project with its new states.
            if (changed == 0 || _close_requested) return;
            const std::optional<ProjectDetails> shown = details_panel->details();
            refresh_table();
            if (shown) details_panel->show_project(get_db_path(config), shown->path);
          });
  machine_check_worker->start();
}

}  // namespace tracknook
