// The project table: announces its resizes, reports pointer movement to the Name column's hover
// marquee and shows the whole text of other cut-short cells in a tooltip.
#pragma once

#include <QTableWidget>

class QHelpEvent;

namespace tracknook {

class HoverMarqueeDelegate;

class MarqueeTableWidget : public QTableWidget {
  Q_OBJECT

 public:
  MarqueeTableWidget(int rows, int columns, QWidget* parent = nullptr);

 Q_SIGNALS:
  // After every resize, once the table has laid itself out.
  void resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  HoverMarqueeDelegate* _marquee_delegate() const;
  bool _show_cut_text(const QHelpEvent& event);
};

}  // namespace tracknook
