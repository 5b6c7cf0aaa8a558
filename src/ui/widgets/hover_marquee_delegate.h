// Item delegate of the project table's Name column: names that do not fit are elided, and the
// one under the pointer scrolls to the left in an endless loop after a short rest.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTimer>
#include <utility>

class QAbstractItemView;

namespace tracknook {

class HoverMarqueeDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int NAME_COLUMN = 2;
  static constexpr int gap = 32;  // pixels between the end of one copy and the next
  static constexpr int delay_ms = 550;
  static constexpr int tick_ms = 35;

  // Turns on mouse tracking for view. The delegate does not keep the view alive; install it for
  // column and keep ownership (the view does not take it).
  explicit HoverMarqueeDelegate(QAbstractItemView* view, int column = NAME_COLUMN,
                                QObject* parent = nullptr);

  const int column;
  // A cell whose value in this role is above 0 shows a small marker at its right end (the
  // project table marks projects with missing plugins or samples); -1: no marker.
  int marker_role = -1;
  static constexpr int marker_space = 14;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // Hover state, for the table and for tests.
  QModelIndex hovered() const { return hovered_index; }
  int scroll_offset() const { return offset; }
  bool waiting() const { return delay_timer.isActive(); }
  bool scrolling() const { return scroll_timer.isActive(); }

 private:
  friend class MarqueeTableWidget;
  friend struct HoverMarqueeDelegateTestAccess;

  bool _is_truncated(const QModelIndex& index) const;
  bool _marked(const QModelIndex& index) const;
  void _set_hovered(const QModelIndex& index);
  void _clear_hovered();
  void _start_scrolling();
  void _advance();
  void _update_hovered_cell() const;
  QRect _text_rect(const QRect& rect) const;
  std::pair<QRect, QRect> _scroll_text_rects(const QRect& text_rect, int text_width) const;
  static QString _elided_text(const QString& text, int width, const QFontMetrics& font_metrics);

  QPointer<QAbstractItemView> view;
  QPersistentModelIndex hovered_index;
  int offset = 0;
  QTimer delay_timer;
  QTimer scroll_timer;
};

}  // namespace tracknook
