/*
 * Paints a fixed 20 by 20 push button as nothing but an SVG icon centred in it and tinted by
 * state. The constructor reads the icon once and prepares one renderer per state colour.
 * paintEvent asks icon_color for the current colour and draws with the matching renderer.
 */
#include "ui/widgets/footer_icon_button.h"

#include <QPainter>
#include <QSvgRenderer>

#include "ui/ui_styles.h"
#include "ui/widgets/icon_file.h"

namespace tracknook {

namespace {

constexpr const char* _STATE_COLORS[] = {palette::TEXT_SECONDARY, palette::TEXT_HOVER,
                                         palette::TEXT, palette::ACCENT};

}  // namespace

FooterIconButton::FooterIconButton(const QString& icon_name, const QString& object_name,
                                   QWidget* parent)
    : QPushButton(parent) {
  setObjectName(object_name);
  setFixedSize(20, 20);
  setFocusPolicy(Qt::NoFocus);
  // Repaint on entering and leaving, so the hover colour follows the pointer.
  setAttribute(Qt::WA_Hover);

  const QByteArray svg = read_icon_svg(icon_name);

  // Each copy replaces every currentColor with one palette text and is keyed by that same text,
  // which is what icon_color returns, so the lookup finds it.
  for (const char* color : _STATE_COLORS) {
    QByteArray tinted = svg;
    tinted.replace("currentColor", color);
    renderers.insert(QString::fromLatin1(color), new QSvgRenderer(tinted, this));
  }
}

QString FooterIconButton::icon_color() const {
  const char* color =
      property("updateAvailable").toBool() ? palette::ACCENT : palette::TEXT_SECONDARY;
  if (underMouse()) color = palette::TEXT_HOVER;
  // Pressed wins over hover, and hover wins over the update accent.
  if (isDown()) color = palette::TEXT;
  return QString::fromLatin1(color);
}

void FooterIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.4);
  QSvgRenderer* renderer = renderers.value(icon_color());
  if (!renderer || !renderer->isValid()) return;
  renderer->render(&painter,
                   QRectF((width() - icon_visual_size) / 2.0, (height() - icon_visual_size) / 2.0,
                          icon_visual_size, icon_visual_size));
}

}  // namespace tracknook
