/*
 * Paints the Name column's cells with elided text and scrolls the hovered one as two copies
 * sliding left. The table calls _set_hovered and _clear_hovered. The single-shot delay timer
 * starts the repeating scroll timer, and each tick moves offset by one pixel and repaints only
 * that cell. paint draws the scrolling copies only while that timer runs for the hovered index.
 */
#include "ui/widgets/hover_marquee_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ui/ui_styles.h"

namespace tracknook {

namespace {

constexpr int _TEXT_INSET = 8;

QString _display_text(const QModelIndex& index) {
  return index.data(Qt::DisplayRole).toString();
}

}  // namespace

HoverMarqueeDelegate::HoverMarqueeDelegate(QAbstractItemView* view, int column, QObject* parent)
    : QStyledItemDelegate(parent), column(column), view(view) {
  delay_timer.setSingleShot(true);
  delay_timer.setInterval(delay_ms);
  scroll_timer.setInterval(tick_ms);
  // The timers are members: they stop, and their connections end, with the delegate.
  connect(&delay_timer, &QTimer::timeout, this, &HoverMarqueeDelegate::_start_scrolling);
  connect(&scroll_timer, &QTimer::timeout, this, &HoverMarqueeDelegate::_advance);
  if (view) {
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
  }
}

QRect HoverMarqueeDelegate::_text_rect(const QRect& rect) const {
  return rect.adjusted(_TEXT_INSET, 0, -_TEXT_INSET, 0);
}

std::pair<QRect, QRect> HoverMarqueeDelegate::_scroll_text_rects(const QRect& text_rect,
                                                                 int text_width) const {
  // Example: with text 200 wide and offset 10, the first copy starts 10 pixels left of the text
  // area and the second starts 232 pixels after it.
  const QRect first(text_rect.left() - offset, text_rect.top(), text_width, text_rect.height());
  return {first, first.translated(text_width + gap, 0)};
}

QString HoverMarqueeDelegate::_elided_text(const QString& text, int width,
                                           const QFontMetrics& font_metrics) {
  return font_metrics.elidedText(text, Qt::ElideRight, width);
}

bool HoverMarqueeDelegate::_marked(const QModelIndex& index) const {
  return marker_role >= 0 && index.data(marker_role).toInt() > 0;
}

bool HoverMarqueeDelegate::_is_truncated(const QModelIndex& index) const {
  if (!index.isValid() || !view) return false;
  // Narrows the cell the way paint does, insets and marker space included, so a name scrolls only
  // if paint would cut it.
  const QRect text_rect =
      _text_rect(view->visualRect(index)).adjusted(0, 0, _marked(index) ? -marker_space : 0, 0);
  return view->fontMetrics().horizontalAdvance(_display_text(index)) > text_rect.width();
}

void HoverMarqueeDelegate::_update_hovered_cell() const {
  if (view && hovered_index.isValid()) view->viewport()->update(view->visualRect(hovered_index));
}

void HoverMarqueeDelegate::_set_hovered(const QModelIndex& index) {
  // Moving within the same cell keeps the running rest or scroll instead of restarting it on every
  // mouse move.
  if (hovered_index.isValid() && hovered_index == index) return;
  // Repaints the previous cell so it returns to its elided text.
  _clear_hovered();
  hovered_index = index;
  offset = 0;
  _update_hovered_cell();
  delay_timer.start();
}

void HoverMarqueeDelegate::_clear_hovered() {
  delay_timer.stop();
  scroll_timer.stop();
  const bool had_cell = hovered_index.isValid();
  if (had_cell) _update_hovered_cell();
  hovered_index = QPersistentModelIndex();
  offset = 0;
}

void HoverMarqueeDelegate::_start_scrolling() {
  if (hovered_index.isValid()) scroll_timer.start();
}

void HoverMarqueeDelegate::_advance() {
  // Stops everything once the view is gone or the hovered row has left the model.
  if (!view || !hovered_index.isValid()) {
    _clear_hovered();
    return;
  }
  const int cycle_width = view->fontMetrics().horizontalAdvance(_display_text(hovered_index)) + gap;
  // With a 200-pixel name the cycle is 232, so offset runs from 0 to 231 and then wraps. At that
  // point the second copy stands where the first began, so the loop shows no jump. max keeps the
  // modulus at least 1.
  offset = (offset + 1) % std::max(1, cycle_width);
  _update_hovered_cell();
}

void HoverMarqueeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QStyleOptionViewItem item_option(option);
  initStyleOption(&item_option, index);
  const QString text = item_option.text;
  // The text is taken out so the style draws only the background and selection. The delegate draws
  // the text itself below, clipped to the text area.
  item_option.text.clear();

  const QWidget* widget = item_option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item_option, painter, widget);

  const bool marked = _marked(index);
  const QRect text_rect =
      _text_rect(item_option.rect).adjusted(0, 0, marked ? -marker_space : 0, 0);
  if (marked) {
    // A small amber dot at the right end, clear of the text.
    const int size = 7;
    const QRect cell = _text_rect(item_option.rect);
    // The dot's right edge sits on the inset cell's right edge, inside the marker space cut from
    // the text area.
    const QRect dot(cell.right() - size + 1, cell.center().y() - size / 2, size, size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette_color(palette::WARNING));
    painter->drawEllipse(dot);
    painter->restore();
  }
  constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  const bool selected = item_option.state & QStyle::State_Selected;
  const QColor color =
      item_option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);

  painter->save();
  painter->setFont(item_option.font);
  const QFontMetrics font_metrics(item_option.font);
  const int text_width = font_metrics.horizontalAdvance(text);
  painter->setClipRect(text_rect);
  painter->setPen(color);
  // During the rest before scrolling, the hovered cell still shows its elided text.
  if (scroll_timer.isActive() && hovered_index.isValid() && hovered_index == index) {
    const auto [first, second] = _scroll_text_rects(text_rect, text_width);
    painter->drawText(first, flags, text);
    painter->drawText(second, flags, text);
  } else {
    painter->drawText(text_rect, flags, _elided_text(text, text_rect.width(), font_metrics));
  }
  painter->restore();
}

}  // namespace tracknook
