#include "ui/widgets/marquee_table_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "ui/widgets/hover_marquee_delegate.h"

namespace tracknook {

MarqueeTableWidget::MarqueeTableWidget(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent) {}

HoverMarqueeDelegate* MarqueeTableWidget::_marquee_delegate() const {
  return qobject_cast<HoverMarqueeDelegate*>(
      itemDelegateForColumn(HoverMarqueeDelegate::NAME_COLUMN));
}

void MarqueeTableWidget::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  Q_EMIT resized();
}

void MarqueeTableWidget::mouseMoveEvent(QMouseEvent* event) {
  QTableWidget::mouseMoveEvent(event);
  HoverMarqueeDelegate* delegate = _marquee_delegate();
  if (!delegate) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.column() == delegate->column && delegate->_is_truncated(index))
    delegate->_set_hovered(index);
  else
    delegate->_clear_hovered();
}

void MarqueeTableWidget::leaveEvent(QEvent* event) {
  if (HoverMarqueeDelegate* delegate = _marquee_delegate()) delegate->_clear_hovered();
  QTableWidget::leaveEvent(event);
}

// Shows the whole text of a cut-short cell for a tooltip request, and no tooltip for a cell that
// fits; false leaves the request to the table (name cells, which scroll instead, and cells with a
// tooltip of their own).
bool MarqueeTableWidget::_show_cut_text(const QHelpEvent& event) {
  const QModelIndex index = indexAt(event.pos());
  const HoverMarqueeDelegate* marquee = _marquee_delegate();
  if (!index.isValid() || (marquee && index.column() == marquee->column) ||
      !index.data(Qt::ToolTipRole).isNull())
    return false;
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect rect = visualRect(index);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = rect;
  // The delegate's size hint on one line is the width the cell needs for its whole text (margins
  // and padding of the style sheet included); a narrower cell shows the text elided.
  option.features &= ~QStyleOptionViewItem::WrapText;
  if (text.isEmpty() ||
      itemDelegateForIndex(index)->sizeHint(option, index).width() <= rect.width())
    QToolTip::hideText();
  else
    QToolTip::showText(event.globalPos(), text, viewport(), rect);
  return true;
}

bool MarqueeTableWidget::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && _show_cut_text(*static_cast<QHelpEvent*>(event)))
    return true;
  // The pointer can leave the cells for the header or a scroll bar without leaving the table.
  if (event->type() == QEvent::Leave) {
    if (HoverMarqueeDelegate* delegate = _marquee_delegate()) delegate->_clear_hovered();
  }
  return QTableWidget::viewportEvent(event);
}

}  // namespace tracknook
