// The preview's round play/stop button: a triangle while stopped, a square while playing, painted
// in the theme's colours so it needs no font to have the glyphs.
#pragma once

#include <QAbstractButton>

namespace tracknook {

class PlayButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit PlayButton(QWidget* parent = nullptr);
  void set_playing(bool playing);
  bool playing() const { return _playing; }
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _playing = false;
};

}  // namespace tracknook
