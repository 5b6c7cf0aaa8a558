#include "audio/audio_engine.h"

#include "audio/chroma.h"
#include "audio/decode.h"
#include "audio/key.h"
#include "audio/onset.h"
#include "audio/tempo.h"
#include "core/status_line.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <stdexcept>

namespace tracknook {
namespace {

constexpr double LONG_FILE_SECONDS = 45.0;
constexpr double LONG_FILE_OFFSET_SECONDS = 15.0;
// The least signal worth a tempo and a key: below it the slowest tempo searched (30 BPM, one beat
// every two seconds) and fastest (320 BPM) alike give at best a beat or two, and the chromagram
// (hop 2048) a handful of frames, so any answer would be noise dressed up as a result.
constexpr double MIN_SIGNAL_SECONDS = 1.0;
// A rise in the onset envelope below this (the mean over mel bands of a rise in compressed log
// power; a band doubling its power rises by about 0.7) is no onset a listener would hear: a steady
// tone's envelope stays orders of magnitude below it, while one drum hit alone lifts it above.
constexpr float MIN_ONSET_RISE = 0.05f;
// A pulse needs recurring onsets: fewer than this many in the window is no beat to measure.
constexpr int MIN_ONSETS = 4;
// Frames at each end of the window, where the decoded signal starts or stops, are left out: the
// step from nothing to a sustained sound is no onset of the music.
constexpr int EDGE_FRAMES = 8;

// Why the signal has no beat to measure, or none when it may have one.
std::optional<QString> no_beat_reason(const std::vector<float>& signal,
                                      const std::vector<float>& envelope) {
  if (std::all_of(signal.begin(), signal.end(), [](float sample) { return sample == 0.0f; }))
    return QStringLiteral("the audio is silent");
  int onsets = 0;
  const int frames = static_cast<int>(envelope.size());
  for (int frame = EDGE_FRAMES; frame < frames - EDGE_FRAMES; ++frame)
    if (envelope[frame] >= MIN_ONSET_RISE) ++onsets;
  if (onsets < MIN_ONSETS)
    return QStringLiteral("the audio has too little onset energy (a steady sound, no rhythm)");
  return std::nullopt;
}

AnalysisResult analyze(const QString& file_path) {
  const std::optional<QString> named_bpm = _bpm_from_filename(QFileInfo(file_path).fileName());
  const double duration = audio_duration(file_path);
  const std::vector<float> signal = decode_audio(file_path, analysis_window_offset(duration),
                                                 ANALYSIS_WINDOW_SECONDS, ANALYSIS_RATE);
  if (static_cast<double>(signal.size()) < MIN_SIGNAL_SECONDS * ANALYSIS_RATE) {
    throw std::runtime_error(
        QStringLiteral("audio too short to analyse: %1 s decoded, at least %2 s needed")
            .arg(static_cast<double>(signal.size()) / ANALYSIS_RATE, 0, 'f', 3)
            .arg(MIN_SIGNAL_SECONDS)
            .toStdString());
  }

  const Chromagram chroma = chroma_cqt(signal, ANALYSIS_RATE);
  const std::array<double, PITCH_CLASSES> sums = chroma_sums(chroma);
  // Silence has no pitch either.
  const bool pitched = std::any_of(sums.begin(), sums.end(), [](double sum) { return sum > 0; });
  const QString key = pitched ? estimate_key(sums) : ANALYSIS_ERROR;
  const QString no_key =
      pitched ? QString() : QStringLiteral("no pitched sound to read a key from");
  if (named_bpm) return {*named_bpm, key, no_key};

  // A tempo is only ever a measured one: without a beat the tempo is "Err", never 0.
  const std::vector<float> onsets = onset_strength(signal, ANALYSIS_RATE);
  std::optional<QString> no_beat = no_beat_reason(signal, onsets);
  int bpm = 0;
  if (!no_beat) {
    bpm = tempo_reading(onsets, ANALYSIS_RATE, ONSET_HOP);
    if (bpm <= 0) no_beat = QStringLiteral("the tempo estimate found no pulse");
  }
  if (no_beat) {
    const QString reason = QStringLiteral("no beat to measure: ") + *no_beat;
    print_failure_line("[!] Analyze Error: ", reason.toUtf8().constData(), file_path);
    return {ANALYSIS_ERROR, key, reason};
  }
  return {QString::number(bpm), key, no_key};
}

}  // namespace

AnalysisResult analyze_audio(const QString& file_path) {
  try {
    print_status_line(QStringLiteral("[*] Analyzing Audio: ") + file_path);
    return analyze(file_path);
  } catch (const std::exception& error) {
    print_failure_line("[!] Analyze Error: ", error.what());
    return {ANALYSIS_ERROR, ANALYSIS_ERROR, QString::fromUtf8(error.what())};
  } catch (...) {
    print_failure_line("[!] Analyze Error: ", "unknown error");
  }
  return {ANALYSIS_ERROR, ANALYSIS_ERROR, QStringLiteral("unknown error")};
}

double analysis_window_offset(double duration_seconds) {
  return duration_seconds > LONG_FILE_SECONDS ? LONG_FILE_OFFSET_SECONDS : 0.0;
}

std::optional<QString> _bpm_from_filename(const QString& filename) {
  static const QRegularExpression pattern(QStringLiteral("(\\d{2,3})\\s*bpm"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpressionMatch match = pattern.match(filename.toLower());
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

}  // namespace tracknook
