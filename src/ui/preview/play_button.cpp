#include "ui/preview/play_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/ui_styles.h"

namespace tracknook {

PlayButton::PlayButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("previewPlayButton"));
  setFixedSize(32, 32);
  setCursor(Qt::PointingHandCursor);
  // Space belongs to the table: the button never takes the keyboard focus from it.
  setFocusPolicy(Qt::NoFocus);
}

void PlayButton::set_playing(bool playing) {
  if (playing == _playing) return;
  _playing = playing;
  update();
}

void PlayButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette_color(!isEnabled() ? palette::CONTROL
                                 : isDown()   ? palette::ACCENT_PRESSED
                                              : palette::ACCENT));
  painter.drawEllipse(circle);
  painter.setBrush(palette_color(isEnabled() ? palette::TEXT : palette::TEXT_DISABLED));
  const QPointF c = circle.center();
  if (_playing) {
    painter.drawRoundedRect(QRectF(c.x() - 5, c.y() - 5, 10, 10), 1.5, 1.5);
  } else {
    // Nudged right so that the triangle looks centred rather than its box.
    QPainterPath triangle;
    triangle.moveTo(c.x() - 4, c.y() - 6.5);
    triangle.lineTo(c.x() + 7, c.y());
    triangle.lineTo(c.x() - 4, c.y() + 6.5);
    triangle.closeSubpath();
    painter.drawPath(triangle);
  }
}

}  // namespace tracknook
