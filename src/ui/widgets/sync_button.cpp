/*
 * Paints a push button whose icon and text are centred together as one group. icon_rect and
 * text_rect are derived from the text's fractional width. paintEvent lets the style draw only the
 * background, then draws both itself.
 */
#include "ui/widgets/sync_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>
#include <QSvgRenderer>

#include "ui/widgets/icon_file.h"

namespace tracknook {

SyncButton::SyncButton(QWidget* parent) : QPushButton(parent) {
  icon_renderer = new QSvgRenderer(read_icon_svg(QStringLiteral("update--rotate-cw.svg")), this);
}

qreal SyncButton::_text_width() const {
  return QFontMetricsF(font()).horizontalAdvance(text());
}

QRectF SyncButton::icon_rect() const {
  const qreal group_width = icon_visual_size + icon_text_gap + _text_width();
  // Example: text 40 wide makes the group 15 + 7 + 40 = 62, so in a 100-pixel button the icon
  // starts at 19.
  return QRectF((width() - group_width) / 2.0, (height() - icon_visual_size) / 2.0,
                icon_visual_size, icon_visual_size);
}

QRectF SyncButton::text_rect() const {
  return QRectF(icon_rect().left() + icon_visual_size + icon_text_gap, 0, _text_width(), height());
}

void SyncButton::paintEvent(QPaintEvent*) {
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString label = option.text;
  option.text.clear();
  // With no text and no icon, the style draws only the background and frame.
  option.icon = QIcon();

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Background and frame as the style sheet gives push buttons; never dimmed.
  style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);

  painter.save();
  painter.setFont(font());
  // Only the icon and text fade when the button is disabled.
  if (!isEnabled()) painter.setOpacity(0.45);
  if (icon_renderer->isValid()) icon_renderer->render(&painter, icon_rect());
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(text_rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
  painter.restore();
}

}  // namespace tracknook
