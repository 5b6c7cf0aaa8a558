// Remembered state: language, search text, quick-selector entry, favourites toggle and column
// order between runs; the logical window size across display-scale and screen changes.
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "core/database/option_labels.h"
#include "ui/main_window/column_order.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

namespace {

const QString COLUMN_ORDER_KEY = QStringLiteral("column_order");

bool is_scale_change(QEvent::Type type) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
  if (type == QEvent::DevicePixelRatioChange) return true;
#endif
  return type == QEvent::ScreenChangeInternal;
}

}  // namespace

void TrackNookWindow::_restore_ui_state() {
  QSettings settings(SETTINGS_ORGANIZATION, config.ui_settings_key);
  const QString search_text = settings.value(QStringLiteral("search_text")).toString();
  if (!search_text.isEmpty()) search_input->setText(search_text);

  const QString status_value = settings.value(QStringLiteral("status_value")).toString();
  if (!status_value.isEmpty()) {
    const int index = status_combo->findData(status_value, Qt::UserRole, Qt::MatchExactly);
    status_combo->setCurrentIndex(index >= 0 ? index : 0);
  } else {
    const int index = settings.value(QStringLiteral("status_index"), 0).toInt();
    // An index past the last entry leaves no entry selected, and then no filter applies.
    if (index != 0) status_combo->setCurrentIndex(index < status_combo->count() ? index : -1);
  }

  const QString favorites_only = settings.value(QStringLiteral("favorites_only")).toString();
  if (!favorites_only.isEmpty()) favorites_button->setChecked(favorites_only == u"true");
  update_favorites_button_text();

  _restore_column_order();
}

void TrackNookWindow::_save_ui_state() {
  QSettings settings(SETTINGS_ORGANIZATION, config.ui_settings_key);
  settings.setValue(QStringLiteral("search_text"), search_input->text());
  settings.setValue(QStringLiteral("status_index"), status_combo->currentIndex());
  settings.setValue(QStringLiteral("status_value"), _current_quick_filter());
  settings.setValue(QStringLiteral("favorites_only"), favorites_button->isChecked()
                                                          ? QStringLiteral("true")
                                                          : QStringLiteral("false"));
  settings.sync();
  _save_column_order();
}

void TrackNookWindow::toggle_language() {
  language = language == u"en" ? QStringLiteral("zh") : QStringLiteral("en");
  QSettings settings(SETTINGS_ORGANIZATION, config.ui_settings_key);
  settings.setValue(QStringLiteral("language"), language);
  settings.sync();
  apply_language();
  refresh_table();
}

QList<int> TrackNookWindow::_column_order() const {
  const QHeaderView* header = table->horizontalHeader();
  QList<int> order;
  for (int visual = 0; visual < header->count(); ++visual)
    order << header->logicalIndex(visual);
  return order;
}

void TrackNookWindow::_save_column_order() {
  QStringList pieces;
  for (int index : _column_order())
    pieces << QString::number(index);
  try {
    set_app_preference(config, COLUMN_ORDER_KEY, pieces.join(u','));
  } catch (const std::exception& error) {
    // The order stays on screen and is stored again at the final close.
    std::fprintf(stderr, "Could not store the column order: %s\n", error.what());
  }
}

void TrackNookWindow::_restore_column_order() {
  QHeaderView* header = table->horizontalHeader();
  QString stored;
  try {
    stored = get_app_preference(config, COLUMN_ORDER_KEY, QString()).value_or(QString());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Could not read the column order: %s\n", error.what());
    return;
  }
  const auto order = parse_column_order(stored, header->count());
  if (!order) return;
  _restoring_column_order = true;
  for (int visual = 0; visual < order->size(); ++visual) {
    const int current = header->visualIndex((*order)[visual]);
    if (current != visual) header->moveSection(current, visual);
  }
  _restoring_column_order = false;
}

void TrackNookWindow::_on_table_section_moved(int logical_index, int old_visual, int new_visual) {
  if (_restoring_column_order) return;
  if (logical_index <= COL_NAME || new_visual < 3) {
    _restoring_column_order = true;
    table->horizontalHeader()->moveSection(new_visual, old_visual);
    _restoring_column_order = false;
    return;
  }
  _save_column_order();
}

void TrackNookWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  _logical_size = event->size();
}

// Scale and screen changes reach a widget's event() only; Qt does not pass them to changeEvent.
bool TrackNookWindow::event(QEvent* event) {
  const bool scale_change = is_scale_change(event->type());
  if (scale_change) _pending_logical_size = _logical_size.value_or(size());
  const bool handled = QMainWindow::event(event);
  if (scale_change && _pending_logical_size)
    QTimer::singleShot(0, this, &TrackNookWindow::_restore_logical_size);
  return handled;
}

void TrackNookWindow::_restore_logical_size() {
  const std::optional<QSize> pending = std::exchange(_pending_logical_size, std::nullopt);
  if (!pending || !isVisible()) return;
  QSize target = *pending;
  if (const QScreen* current = screen())
    target = target.boundedTo(current->availableGeometry().size());
  target = target.expandedTo(minimumSize());
  resize(target);
  _logical_size = target;
}

}  // namespace tracknook
