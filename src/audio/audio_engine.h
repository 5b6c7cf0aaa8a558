// Tempo and key estimation of one audio file.
#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace tracknook {

// (BPM text, key text); ("Err", "Err") when the analysis failed.
struct AnalysisResult {
  AnalysisResult() = default;
  AnalysisResult(QString bpm_, QString key_, QString error_ = {})
      : bpm(std::move(bpm_)), key(std::move(key_)), error(std::move(error_)) {}

  QString bpm;
  QString key;
  QString error;  // why a value is "Err", in a few words; empty when both were measured
  bool operator==(const AnalysisResult&) const = default;
};

inline const QString ANALYSIS_ERROR = QStringLiteral("Err");

// Estimates tempo and key of the audio file at file_path. Never throws: every failure gives
// ("Err", "Err") with its reason and one "[!] Analyze Error: ..." line on standard output.
AnalysisResult analyze_audio(const QString& file_path);

// The analysis decodes at most this much of a file, mixed down to mono at this rate.
inline constexpr double ANALYSIS_WINDOW_SECONDS = 30.0;
inline constexpr int ANALYSIS_RATE = 22050;

// Where the analysed window starts in a file of the given duration: 15 s into files longer than
// 45 s, otherwise at the start.
double analysis_window_offset(double duration_seconds);

// The BPM digits written in a file name ("Song 128bpm.wav" gives "128"), or none.
std::optional<QString> _bpm_from_filename(const QString& filename);

}  // namespace tracknook
