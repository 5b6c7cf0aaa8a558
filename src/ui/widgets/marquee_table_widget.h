// The project table: announces its resizes and reports pointer movement to the Name column's
// hover marquee.
#pragma once

#include <QTableWidget>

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
};

}  // namespace tracknook
