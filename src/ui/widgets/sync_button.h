// The toolbar's Sync button: the style sheet's button background with an icon beside the text,
// the pair centred as one group.
#pragma once

#include <QPushButton>
#include <QRectF>

class QSvgRenderer;

namespace tracknook {

class SyncButton : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int icon_visual_size = 15;
  static constexpr int icon_text_gap = 7;

  explicit SyncButton(QWidget* parent = nullptr);

  // Where the icon and the text are painted, in fractional pixels. The text is never elided: a
  // text wider than the button overflows both edges equally.
  QRectF icon_rect() const;
  QRectF text_rect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal _text_width() const;

  QSvgRenderer* icon_renderer;
};

}  // namespace tracknook
