// The waveform strip: a file's peaks drawn column by column in device pixels (crisp at any pixel
// ratio), the part already played in the accent colour, the play position as a line; a click
// asks to seek there.
#pragma once

#include <QWidget>
#include <optional>

#include "core/waveform_peaks.h"

namespace tracknook {

// Paints the waveform into a logical `size` at `pixel_ratio` device pixels per logical pixel,
// scaled so that the file's loudest peak (at least 0.05) fills the height; without peaks a flat
// centre line. `played`: the play position as a fraction of the file, none
// while stopped.
void paint_waveform(QPainter& painter, QSize size, qreal pixel_ratio, const WaveformPeaks* peaks,
                    std::optional<double> played);

class WaveformWidget : public QWidget {
  Q_OBJECT

 public:
  explicit WaveformWidget(QWidget* parent = nullptr);

  void set_peaks(std::optional<WaveformPeaks> peaks);
  const std::optional<WaveformPeaks>& peaks() const { return _peaks; }
  void set_played(std::optional<double> fraction);
  std::optional<double> played() const { return _played; }

  QSize sizeHint() const override { return {400, 44}; }
  QSize minimumSizeHint() const override { return {80, 32}; }

 Q_SIGNALS:
  // The user clicked at this fraction of the file.
  void seek_requested(double fraction);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::optional<WaveformPeaks> _peaks;
  std::optional<double> _played;
};

}  // namespace tracknook
