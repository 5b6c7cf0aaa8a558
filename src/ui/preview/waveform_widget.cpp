#include "ui/preview/waveform_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/ui_styles.h"

namespace tracknook {
namespace {

// Room above and below the loudest peak, in logical pixels.
constexpr int VERTICAL_MARGIN = 4;

}  // namespace

void paint_waveform(QPainter& painter, QSize size, qreal pixel_ratio, const WaveformPeaks* peaks,
                    std::optional<double> played) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Drawn in device pixels: every column and edge falls on a whole pixel at any ratio.
  painter.scale(1 / pixel_ratio, 1 / pixel_ratio);
  const int width = static_cast<int>(std::lround(size.width() * pixel_ratio));
  const int height = static_cast<int>(std::lround(size.height() * pixel_ratio));
  painter.fillRect(0, 0, width, height, palette_color(palette::SURFACE));

  const int middle = height / 2;
  const double reach = std::max(1.0, height / 2.0 - VERTICAL_MARGIN * pixel_ratio);
  const int played_columns =
      played ? static_cast<int>(std::lround(std::clamp(*played, 0.0, 1.0) * width)) : 0;
  const QColor played_color = palette_color(palette::ACCENT);
  const QColor ahead_color = palette_color(palette::TEXT_SECONDARY);
  const std::size_t count = peaks ? std::min(peaks->low.size(), peaks->high.size()) : 0;
  // Drawn to the file's own loudest peak, so that a quiet mix shows its shape as a loud one does;
  // near-silence stays near the line rather than blowing noise up to full height.
  float loudest = 0.05f;
  for (std::size_t i = 0; i < count; ++i)
    loudest = std::max({loudest, -peaks->low[i], peaks->high[i]});
  const double scale = reach / loudest;
  if (count == 0) {
    const int line = std::max(1, static_cast<int>(pixel_ratio));
    painter.fillRect(0, middle - line / 2, width, line, palette_color(palette::CONTROL_RAISED));
  }
  for (int x = 0; count > 0 && x < width; ++x) {
    // The stretches under this column; a column narrower than a stretch shows the one it lies on.
    const std::size_t first = static_cast<std::size_t>(x) * count / width;
    const std::size_t end = std::max(first + 1, static_cast<std::size_t>(x + 1) * count / width);
    float low = 0, high = 0;
    for (std::size_t i = first; i < end && i < count; ++i) {
      low = std::min(low, peaks->low[i]);
      high = std::max(high, peaks->high[i]);
    }
    const int top = middle - static_cast<int>(std::lround(high * scale));
    const int bottom = middle - static_cast<int>(std::lround(low * scale));
    painter.fillRect(x, top, 1, std::max(1, bottom - top),
                     x < played_columns ? played_color : ahead_color);
  }
  if (played) {
    const int line = std::max(1, static_cast<int>(std::lround(pixel_ratio)));
    painter.fillRect(std::min(played_columns, width - line), 0, line, height,
                     palette_color(palette::TEXT));
  }
  painter.restore();
}

WaveformWidget::WaveformWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("waveform"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(44);
}

void WaveformWidget::set_peaks(std::optional<WaveformPeaks> peaks) {
  _peaks = std::move(peaks);
  update();
}

void WaveformWidget::set_played(std::optional<double> fraction) {
  if (fraction == _played) return;
  _played = fraction;
  update();
}

void WaveformWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_waveform(painter, size(), devicePixelRatioF(), _peaks ? &*_peaks : nullptr, _played);
}

void WaveformWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || width() <= 0) return;
  Q_EMIT seek_requested(std::clamp(event->position().x() / width(), 0.0, 1.0));
}

}  // namespace tracknook
