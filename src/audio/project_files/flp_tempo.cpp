/*
 * Runs the event reader over a project looking only for tempo events. No block data is asked for,
 * so every block is skipped unread.
 */
#include "audio/project_files/flp_tempo.h"

#include <QBuffer>
#include <QFile>
#include <cstdint>

#include "audio/project_files/flp_events.h"

#include "audio/project_files/project_file_error.h"

namespace tracknook {
namespace {

constexpr int TEMPO_EVENT = 156;        // BPM x 1000
constexpr int COARSE_TEMPO_EVENT = 66;  // whole BPM, older versions
constexpr int FINE_TEMPO_EVENT = 93;    // thousandths of a BPM, older versions

}  // namespace

std::optional<double> flp_tempo(QIODevice& device) {
  FlpEventReader reader(device);
  std::optional<std::uint32_t> coarse, fine;
  FlpEvent event;
  while (reader.next(event)) {
    // The first current-style tempo ends the scan at once. The older coarse and fine values keep
    // their first occurrence, and no value is range-checked here.
    if (event.id == TEMPO_EVENT) return event.value / 1000.0;
    if (event.id == COARSE_TEMPO_EVENT && !coarse) coarse = event.value;
    if (event.id == FINE_TEMPO_EVENT && !fine) fine = event.value;
  }
  if (!coarse) return std::nullopt;
  // Coarse 120 with fine 500 gives 120.5.
  return *coarse + fine.value_or(0) / 1000.0;
}

std::optional<double> flp_tempo_from_bytes(QByteArrayView bytes) {
  QByteArray copy = bytes.toByteArray();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return flp_tempo(buffer);
}

std::optional<double> read_flp_tempo(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  return flp_tempo(file);
}

}  // namespace tracknook
