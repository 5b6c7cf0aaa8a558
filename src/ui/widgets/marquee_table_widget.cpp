#include "ui/widgets/marquee_table_widget.h"

#include <QMouseEvent>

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

bool MarqueeTableWidget::viewportEvent(QEvent* event) {
  // The pointer can leave the cells for the header or a scroll bar without leaving the table.
  if (event->type() == QEvent::Leave) {
    if (HoverMarqueeDelegate* delegate = _marquee_delegate()) delegate->_clear_hovered();
  }
  return QTableWidget::viewportEvent(event);
}

}  // namespace tracknook
