#include "audio/audio_engine.h"

#include "audio/chroma.h"
#include "audio/decode.h"
#include "audio/key.h"
#include "audio/onset.h"
#include "audio/tempo.h"
#include "core/status_line.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <exception>
#include <stdexcept>

namespace tracknook {
namespace {

constexpr double LONG_FILE_SECONDS = 45.0;
constexpr double LONG_FILE_OFFSET_SECONDS = 15.0;
// The least signal worth a tempo and a key: below it the slowest tempo searched (30 BPM, one beat
// every two seconds) and fastest (320 BPM) alike give at best a beat or two, and the chromagram
// (hop 2048) a handful of frames, so any answer would be noise dressed up as a result.
constexpr double MIN_SIGNAL_SECONDS = 1.0;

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
  QString bpm;
  if (named_bpm) {
    bpm = *named_bpm;
  } else {
    bpm = QString::number(
        tempo_reading(onset_strength(signal, ANALYSIS_RATE), ANALYSIS_RATE, ONSET_HOP));
  }
  const QString key = estimate_key(chroma_sums(chroma));
  return {bpm, key};
}

}  // namespace

AnalysisResult analyze_audio(const QString& file_path) {
  try {
    print_status_line(QStringLiteral("[*] Analyzing Audio: ") + file_path);
    return analyze(file_path);
  } catch (const std::exception& error) {
    print_failure_line("[!] Analyze Error: ", error.what());
  } catch (...) {
    print_failure_line("[!] Analyze Error: ", "unknown error");
  }
  return {ANALYSIS_ERROR, ANALYSIS_ERROR};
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
