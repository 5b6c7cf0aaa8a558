/*
 * Cuts a window from looped text for a scrolling label: rotate by the offset, then keep characters
 * while they fit the width.
 */
#include "ui/main_window/analysis_marquee.h"

#include <QFontMetrics>

namespace tracknook {

QString analysis_marquee_slice(const QString& text, int offset, const QFontMetrics& metrics,
                               int available_width) {
  if (text.isEmpty()) return {};
  const QString loop = text + QString(ANALYSIS_MARQUEE_GAP, u' ');
  // Wraps any offset, negative included, into the loop; for "ab" the loop is 5 long, so offset -1
  // starts at 4.
  const qsizetype start = ((offset % loop.size()) + loop.size()) % loop.size();
  const QString rotated = loop.mid(start) + loop.left(start);
  QString visible;
  for (const QChar character : rotated) {
    // The first character is kept even when it alone is too wide.
    if (!visible.isEmpty() && metrics.horizontalAdvance(visible + character) > available_width)
      break;
    visible += character;
  }
  return visible;
}

}  // namespace tracknook
