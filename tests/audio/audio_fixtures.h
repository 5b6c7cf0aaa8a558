// Synthetic audio for the analysis tests: signals with a known answer, WAV files written directly
// and other formats made from them with the ffmpeg command-line tool.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace tracknook::test {

inline constexpr int CD_RATE = 44100;

// Writes interleaved samples in [-1, 1] as a RIFF/WAVE file, 16-bit integer or 32-bit float.
inline void write_wav(const QString& path, const std::vector<float>& interleaved, int channels,
                      int rate, bool float_samples = false) {
  const int bytes_per_sample = float_samples ? 4 : 2;
  QByteArray data;
  data.reserve(static_cast<qsizetype>(interleaved.size()) * bytes_per_sample);
  for (const float v : interleaved) {
    if (float_samples) {
      data.append(reinterpret_cast<const char*>(&v), 4);
    } else {
      const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
      data.append(reinterpret_cast<const char*>(&s), 2);
    }
  }
  auto u32 = [](QByteArray& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](QByteArray& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  QByteArray file("RIFF");
  u32(file, static_cast<uint32_t>(36 + data.size()));
  file.append("WAVEfmt ");
  u32(file, 16);
  u16(file, float_samples ? 3 : 1);
  u16(file, static_cast<uint16_t>(channels));
  u32(file, static_cast<uint32_t>(rate));
  u32(file, static_cast<uint32_t>(rate * channels * bytes_per_sample));
  u16(file, static_cast<uint16_t>(channels * bytes_per_sample));
  u16(file, static_cast<uint16_t>(8 * bytes_per_sample));
  file.append("data");
  u32(file, static_cast<uint32_t>(data.size()));
  file.append(data);
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(out.write(file), file.size());
}

inline void write_mono_wav(const QString& path, const std::vector<float>& samples,
                           int rate = CD_RATE) {
  write_wav(path, samples, 1, rate);
}

inline void write_bytes(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  ASSERT_EQ(out.write(bytes), bytes.size());
}

inline bool have_ffmpeg() {
  return !QStandardPaths::findExecutable("ffmpeg").isEmpty();
}

// Runs the ffmpeg tool with the given arguments (after quiet, overwriting defaults).
inline void run_ffmpeg(const QStringList& arguments) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
  ASSERT_TRUE(ffmpeg.waitForFinished(120000));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

inline void convert(const QString& from, const QString& to, const QStringList& options = {}) {
  run_ffmpeg(QStringList{"-i", from} + options + QStringList{to});
}

// A short decaying 1 kHz burst at each beat: a click track at the given tempo.
inline std::vector<float> click_track(double bpm, double seconds, int rate = CD_RATE,
                                      double first_beat = 0.0) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
  const int length = rate / 50;
  for (double t = first_beat; t < seconds; t += 60.0 / bpm) {
    const auto start = static_cast<std::size_t>(std::llround(t * rate));
    for (int i = 0; i < length && start + i < out.size(); ++i)
      out[start + i] += static_cast<float>(
          0.6 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / rate) * std::exp(-6.0 * i / length));
  }
  return out;
}

// White noise in -1 .. 1 from a fixed linear congruential generator, so that every run renders
// the same samples.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint32_t seed) : state_(seed) {}
  float next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// A drum kit: a kick (a low thump falling from 90 to 50 Hz), a snare (a noise burst over a
// 180 Hz body) and a closed hi-hat (a short burst of high noise). Noise comes from a fixed
// generator, so every run renders the same samples.
enum class Drum { Kick, Snare, HiHat };

inline void add_drum(std::vector<float>& out, Drum drum, double at, int rate = CD_RATE) {
  const auto start = static_cast<std::size_t>(std::llround(at * rate));
  const double seconds = drum == Drum::HiHat ? 0.04 : 0.18;
  const auto length = static_cast<std::size_t>(seconds * rate);
  NoiseSource noise_source(12345u + static_cast<std::uint32_t>(start));
  float previous_noise = 0.0f;
  double phase = 0.0;
  for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const float noise = noise_source.next();
    double v = 0.0;
    switch (drum) {
      case Drum::Kick:
        phase += 2.0 * std::numbers::pi * (50.0 + 40.0 * std::exp(-t / 0.03)) / rate;
        v = 0.8 * std::sin(phase) * std::exp(-t / 0.12);
        break;
      case Drum::Snare:
        v = (0.35 * noise + 0.25 * std::sin(2.0 * std::numbers::pi * 180.0 * t)) *
            std::exp(-t / 0.05);
        break;
      case Drum::HiHat:
        v = 0.25 * (noise - previous_noise) * std::exp(-t / 0.012);  // a difference: high noise
        break;
    }
    previous_noise = noise;
    out[start + i] += static_cast<float>(v);
  }
}

// A drum pattern of one bar, each hit at a time in beats from the bar's start, repeated at the
// tempo to fill the length.
struct DrumHit {
  double beat;
  Drum drum;
};

inline std::vector<float> drum_loop(double bpm, double beats_per_bar,
                                    const std::vector<DrumHit>& bar, double seconds,
                                    int rate = CD_RATE) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
  const double beat_seconds = 60.0 / bpm;
  for (double start = 0.0; start < seconds; start += beats_per_bar * beat_seconds)
    for (const DrumHit& hit : bar)
      add_drum(out, hit.drum, start + hit.beat * beat_seconds, rate);
  return out;
}

inline double midi_hz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Adds a tone with a few decaying harmonics, as most instruments have, over [from, to) seconds.
inline void add_tone(std::vector<float>& out, int midi_note, double from, double to,
                     double amplitude, int rate = CD_RATE) {
  const double hz = midi_hz(midi_note);
  const auto first = static_cast<std::size_t>(from * rate);
  const auto last = std::min(out.size(), static_cast<std::size_t>(to * rate));
  for (std::size_t i = first; i < last; ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0.0;
    for (int h = 1; h <= 4; ++h)
      if (h * hz < rate / 2.0) v += std::sin(2.0 * std::numbers::pi * h * hz * t) / (h * h);
    out[i] += static_cast<float>(amplitude * v);
  }
}

// Sustained triads, each given by its three MIDI notes, one every chord_seconds, repeated to fill
// the length.
inline std::vector<float> chord_loop(const std::vector<std::vector<int>>& chords, double seconds,
                                     double chord_seconds = 1.0, int rate = CD_RATE) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
  int index = 0;
  for (double t = 0.0; t < seconds; t += chord_seconds, ++index)
    for (const int note : chords[index % chords.size()])
      add_tone(out, note, t, t + chord_seconds, 0.12, rate);
  return out;
}

// A legato line, as strings or a choir sing it: one note per beat stepping through notes, each
// swelling in over a fifth of the beat and overlapping the last one's fade, all with vibrato
// (5.5 Hz, a fifth of a semitone wide), so that the spectrum never rests between notes.
inline std::vector<float> legato_line(double bpm, const std::vector<int>& notes, double seconds,
                                      int rate = CD_RATE) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
  const double beat = 60.0 / bpm;
  const double swell = 0.2 * beat;
  int index = 0;
  for (double from = 0.0; from < seconds; from += beat, ++index) {
    const double hz = midi_hz(notes[index % notes.size()]);
    const auto first = static_cast<std::size_t>(from * rate);
    const auto last = std::min(out.size(), static_cast<std::size_t>((from + beat + swell) * rate));
    double phase = 0.0;
    for (std::size_t i = first; i < last; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double into = t - from;
      const double level = std::min({1.0, into / swell, (beat + swell - into) / swell});
      phase += 2.0 * std::numbers::pi * hz *
               std::pow(2.0, 0.1 / 12.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t)) / rate;
      double v = 0.0;
      for (int h = 1; h <= 4; ++h)
        if (h * hz < rate / 2.0) v += std::sin(h * phase) / h;
      out[i] += static_cast<float>(0.15 * level * v);
    }
  }
  return out;
}

// Adds steady white noise of the given peak amplitude (bow, breath or tape hiss).
inline void add_noise(std::vector<float>& out, double amplitude) {
  NoiseSource noise(1u);
  for (float& sample : out)
    sample += static_cast<float>(amplitude * noise.next());
}

inline std::vector<float> sine(double hz, double seconds, double amplitude = 0.5,
                               int rate = CD_RATE) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
  return out;
}

}  // namespace tracknook::test
