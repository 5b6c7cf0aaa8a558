// Remembered state: language, window geometry, column widths, sort column and order, quick-selector
// entry, favourites toggle and column order between runs (the search starts empty: a filter
// nobody remembers typing hides projects); the logical size across display-scale and screen
// changes.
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

// The column order goes through get_app_preference and set_app_preference. It is not kept in
// QSettings with the rest of this state.
const QString COLUMN_ORDER_KEY = QStringLiteral("column_order");

// Stored widths, one per column, each within what a column can sensibly take; none when the
// stored text is of another form (another version, a hand edit).
// The stretching column's entry is not a width and is taken as it is.
QList<int> stored_column_widths(const QString& text, int count, int stretching_column) {
  // Empty pieces are dropped before the count check, so "120,,80" counts as two entries. Any count
  // other than count rejects the whole list.
  const QStringList pieces = text.split(u',', Qt::SkipEmptyParts);
  if (pieces.size() != count) return {};
  QList<int> widths;
  for (const QString& piece : pieces) {
    bool ok = false;
    const int width = piece.toInt(&ok);
    // The stretching column is found by position: while its piece is read, widths.size() equals
    // its index. It skips the range check but must still parse as an integer.
    const bool stretching = widths.size() == stretching_column;
    // One bad piece rejects every width, not just its own column. For example, "120,9,300" fails
    // because 9 is under 16.
    if (!ok || (!stretching && (width < 16 || width > 2000))) return {};
    widths << width;
  }
  return widths;
}

// DevicePixelRatioChange exists only from Qt 6.6 on. ScreenChangeInternal is checked with any Qt
// version.
bool is_scale_change(QEvent::Type type) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
  if (type == QEvent::DevicePixelRatioChange) return true;
#endif
  return type == QEvent::ScreenChangeInternal;
}

}  // namespace

// Reads from the same QSettings organization and key that _save_ui_state writes to, and applies
// the geometry before _fit_columns runs.
void TrackNookWindow::_restore_ui_state() {
  QSettings settings(SETTINGS_ORGANIZATION, config.ui_settings_key);
  const QByteArray geometry = settings.value(QStringLiteral("window_geometry")).toByteArray();
  // An empty value means nothing was stored, so the window keeps its default geometry.
  if (!geometry.isEmpty()) restoreGeometry(geometry);

  const QList<int> widths = stored_column_widths(
      settings.value(QStringLiteral("column_widths")).toString(), COLUMN_COUNT, COL_NAME);
  // The name column's stored entry is skipped, so its preferred width stays as it was. An empty
  // list, whether nothing was stored or the text was rejected, changes no width.
  for (int column = 0; column < widths.size(); ++column)
    if (column != COL_NAME) _preferred_widths[column] = widths[column];
  _fit_columns();

  bool column_ok = false;
  bool order_ok = false;
  const int sort_column = settings.value(QStringLiteral("sort_column")).toInt(&column_ok);
  const int sort_order = settings.value(QStringLiteral("sort_order")).toInt(&order_ok);
  // Both values must parse and be in range, or the current sort stays. The column must be below
  // COLUMN_COUNT and the order ascending or descending.
  if (column_ok && order_ok && sort_column >= 0 && sort_column < COLUMN_COUNT &&
      (sort_order == Qt::AscendingOrder || sort_order == Qt::DescendingOrder)) {
    _sort_column = sort_column;
    _sort_order = static_cast<Qt::SortOrder>(sort_order);
    table->horizontalHeader()->setSortIndicator(_sort_column, _sort_order);
  }

  const QString status_value = settings.value(QStringLiteral("status_value")).toString();
  if (!status_value.isEmpty()) {
    // The entry is matched on its data, exactly. A stored value with no matching entry selects
    // entry 0.
    const int index = status_combo->findData(status_value, Qt::UserRole, Qt::MatchExactly);
    status_combo->setCurrentIndex(index >= 0 ? index : 0);
  } else {
    // The index is used only when no status_value was stored. An index of 0 is left alone, since
    // it is also the default read here.
    const int index = settings.value(QStringLiteral("status_index"), 0).toInt();
    // An index past the last entry leaves no entry selected, and then no filter applies.
    if (index != 0) status_combo->setCurrentIndex(index < status_combo->count() ? index : -1);
  }

  const QString favorites_only = settings.value(QStringLiteral("favorites_only")).toString();
  // Only the exact text "true" checks the button, and any other stored text unchecks it. A missing
  // value leaves the button as it is, and its text is updated in every case.
  if (!favorites_only.isEmpty()) favorites_button->setChecked(favorites_only == u"true");
  update_favorites_button_text();
  _restore_details_state(settings);

  // The column order comes last and from the app preference store rather than from QSettings.
  _restore_column_order();
}

void TrackNookWindow::_save_ui_state() {
  QSettings settings(SETTINGS_ORGANIZATION, config.ui_settings_key);
  settings.remove(QStringLiteral("search_text"));  // written by earlier versions
  settings.setValue(QStringLiteral("window_geometry"), saveGeometry());
  QStringList widths;
  for (int column = 0; column < COLUMN_COUNT; ++column)
    widths << QString::number(_preferred_widths.value(column, table->columnWidth(column)));
  settings.setValue(QStringLiteral("column_widths"), widths.join(u','));
  settings.setValue(QStringLiteral("sort_column"), _sort_column);
  settings.setValue(QStringLiteral("sort_order"), static_cast<int>(_sort_order));
  // Both the index and the filter value are written; restore falls back to the index only when the
  // value is empty.
  settings.setValue(QStringLiteral("status_index"), status_combo->currentIndex());
  settings.setValue(QStringLiteral("status_value"), _current_quick_filter());
  settings.setValue(QStringLiteral("favorites_only"), favorites_button->isChecked()
                                                          ? QStringLiteral("true")
                                                          : QStringLiteral("false"));
  _save_details_state(settings);
  // The QSettings values are flushed before the column order is stored in its separate store.
  settings.sync();
  _save_column_order();
}

void TrackNookWindow::toggle_language() {
  // Anything other than "en" switches to English, so an unexpected language also ends up in
  // English.
  set_language(language == u"en" ? QStringLiteral("zh") : QStringLiteral("en"));
}

void TrackNookWindow::set_language(const QString& new_language) {
  // Any value other than "zh" becomes "en", so only these two ever reach the settings.
  language = new_language == u"zh" ? QStringLiteral("zh") : QStringLiteral("en");
  QSettings settings(SETTINGS_ORGANIZATION, config.ui_settings_key);
  settings.setValue(QStringLiteral("language"), language);
  settings.sync();
  // The choice is written and synced before the texts are reapplied and the table is rebuilt.
  apply_language();
  refresh_table();
}

QList<int> TrackNookWindow::_column_order() const {
  const QHeaderView* header = table->horizontalHeader();
  QList<int> order;
  // Entry i is the logical column shown at visual position i. After logical 4 is dragged to the
  // front of 0..4, the list reads 4,0,1,2,3.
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
  // When parse_column_order yields no order for the stored text and the header's count, the
  // current order stays.
  const auto order = parse_column_order(stored, header->count());
  if (!order) return;
  // The flag makes _on_table_section_moved ignore the moves made here, so they are neither undone
  // nor saved one at a time.
  _restoring_column_order = true;
  // Positions are filled left to right, and each move takes the wanted column from its current
  // place, which is at or right of the target. Already filled positions therefore stay put; for
  // target 2,0,1 from 0,1,2, one move of position 2 to 0 suffices.
  for (int visual = 0; visual < order->size(); ++visual) {
    const int current = header->visualIndex((*order)[visual]);
    if (current != visual) header->moveSection(current, visual);
  }
  _restoring_column_order = false;
}

void TrackNookWindow::_on_table_section_moved(int logical_index, int old_visual, int new_visual) {
  if (_restoring_column_order) return;
  // Logical columns up to COL_NAME may not move, and nothing may land in the first three visual
  // positions. Such a drag is moved straight back, with the flag set so the undo is not handled
  // again.
  if (logical_index <= COL_NAME || new_visual < 3) {
    _restoring_column_order = true;
    table->horizontalHeader()->moveSection(new_visual, old_visual);
    _restoring_column_order = false;
    return;
  }
  // Every accepted drag is stored at once.
  _save_column_order();
}

void TrackNookWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  _update_toolbar_layout();
  // The last size from a resize event is what event() keeps across a scale or screen change.
  _logical_size = event->size();
}

// Scale and screen changes reach a widget's event() only; Qt does not pass them to changeEvent.
bool TrackNookWindow::event(QEvent* event) {
  const bool scale_change = is_scale_change(event->type());
  // The size is captured before QMainWindow::event handles the change. Before any resize event has
  // arrived, the current size is used.
  if (scale_change) _pending_logical_size = _logical_size.value_or(size());
  const bool handled = QMainWindow::event(event);
  if (scale_change && _pending_logical_size)
    QTimer::singleShot(0, this, &TrackNookWindow::_restore_logical_size);
  return handled;
}

void TrackNookWindow::_restore_logical_size() {
  // exchange clears the pending size, so several timers queued for changes in a row resize only
  // once.
  const std::optional<QSize> pending = std::exchange(_pending_logical_size, std::nullopt);
  // A hidden window is not resized, and its pending size is dropped anyway.
  if (!pending || !isVisible()) return;
  QSize target = *pending;
  if (const QScreen* current = screen())
    target = target.boundedTo(current->availableGeometry().size());
  target = target.expandedTo(minimumSize());
  resize(target);
  _logical_size = target;
}

}  // namespace tracknook
