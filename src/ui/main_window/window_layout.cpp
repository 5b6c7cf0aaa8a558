// Fitting the window to small screens: the controls row wraps its buttons under the search field
// when both do not fit side by side, and the less important columns narrow before the Name
// column would be squeezed. Escape in the search field clears it.
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"
#include "ui/widgets/sync_button.h"

namespace tracknook {

namespace {

// The Name column keeps at least this much before other columns narrow further.
constexpr int NAME_MIN_WIDTH = 160;

// Columns that give up width first, least important first, and the least each keeps.
struct Narrowing {
  int column;
  int min_width;
};
const Narrowing NARROWING_ORDER[] = {
    {TrackNookWindow::COL_YEAR, 48},   {TrackNookWindow::COL_CONTEXT, 64},
    {TrackNookWindow::COL_FOLDER, 80}, {TrackNookWindow::COL_MODIFIED, 112},
    {TrackNookWindow::COL_STATUS, 72}, {TrackNookWindow::COL_KEY, 60},
};

}  // namespace

bool TrackNookWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_input && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !search_input->text().isEmpty()) {
    search_input->clear();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TrackNookWindow::_update_toolbar_layout() {
  if (!_controls_layout || !_toolbar_buttons) return;
  const std::pair<QPushButton*, int> buttons[] = {{export_button, 108},
                                                  {settings_button, 94},
                                                  {manage_button, 144},
                                                  {sync_button, 86},
                                                  {analyze_button, 130}};
  // One row needs the search field's least width beside the buttons at their design widths.
  int row_width = _toolbar_buttons->sizeHint().width();
  for (const auto& [button, design_width] : buttons)
    if (button) row_width += design_width - button->width();
  const int available = width() - 36;  // the root layout's margins
  const bool wrap =
      available < search_input->minimumWidth() + _controls_layout->horizontalSpacing() + row_width;
  // Wrapped, the buttons take the width of their texts instead of the roomy design widths.
  for (const auto& [button, design_width] : buttons) {
    if (!button) continue;
    button->ensurePolished();  // the style sheet sets the font the text is painted in
    QStringList texts{button->text()};
    if (button == sync_button)  // every text the sync button shows, beside its icon
      texts = {tr_(QStringLiteral("Sync")), tr_(QStringLiteral("Syncing...")),
               tr_(QStringLiteral("Closing..."))};
    int text_width = 0;
    for (const QString& text : texts)
      text_width = std::max(text_width, button->fontMetrics().horizontalAdvance(text));
    text_width += button == sync_button ? 56 : 32;
    button->setFixedWidth(wrap ? std::min(design_width, std::max(64, text_width)) : design_width);
  }
  if (wrap == _toolbar_wrapped && _controls_layout->indexOf(_toolbar_buttons) >= 0) return;
  _toolbar_wrapped = wrap;
  _controls_layout->removeWidget(_toolbar_buttons);
  if (wrap)
    _controls_layout->addWidget(_toolbar_buttons, 1, 0, 1, 2, Qt::AlignRight);
  else
    _controls_layout->addWidget(_toolbar_buttons, 0, 1, Qt::AlignRight);
}

void TrackNookWindow::_fit_columns() {
  if (_preferred_widths.size() != COLUMN_COUNT) return;
  QList<int> widths = _preferred_widths;
  int total = 0;
  for (int column = 0; column < COLUMN_COUNT; ++column)
    if (column != COL_NAME) total += widths[column];
  const int available = table->viewport()->width() - NAME_MIN_WIDTH;
  for (const Narrowing& narrowing : NARROWING_ORDER) {
    if (total <= available) break;
    const int give =
        std::min(total - available, std::max(0, widths[narrowing.column] - narrowing.min_width));
    widths[narrowing.column] -= give;
    total -= give;
  }
  _fitting_columns = true;
  for (int column = 0; column < COLUMN_COUNT; ++column)
    if (column != COL_NAME && table->columnWidth(column) != widths[column])
      table->setColumnWidth(column, widths[column]);
  _fitting_columns = false;
}

void TrackNookWindow::_on_column_resized(int column, int, int new_width) {
  // A width the user chose is the one the column returns to when there is room again.
  if (_fitting_columns || column == COL_NAME || _preferred_widths.size() != COLUMN_COUNT) return;
  _preferred_widths[column] = new_width;
}

void TrackNookWindow::_size_quick_selector() {
  // Wide enough for the longest entry, its drop-down arrow and padding.
  const QFontMetrics metrics(status_combo->font());
  int longest = 0;
  for (int index = 0; index < status_combo->count(); ++index)
    longest = std::max(longest, metrics.horizontalAdvance(status_combo->itemText(index)));
  status_combo->setFixedWidth(std::max(110, longest + 44));
  if (quick_selector_label) {
    quick_selector_label->setText(quick_selector_kind == u"daw"
                                      ? QStringLiteral("DAW")
                                      : tr_(quick_selector_kind == u"type"
                                                ? QStringLiteral("Context")
                                                : QStringLiteral("Status")));
  }
  _update_toolbar_layout();
}

}  // namespace tracknook
