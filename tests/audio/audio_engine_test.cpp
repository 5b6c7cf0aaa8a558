#include "audio/audio_engine.h"

#include "audio/decode.h"
#include "audio_fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tracknook {
namespace {

using namespace test;

TEST(BpmFromFilenameTest, FindsTheLeftmostTwoOrThreeDigitsBeforeBpm) {
  struct Case {
    const char16_t* name;
    std::optional<QString> bpm;
  };
  const Case cases[] = {
      {u"Beat 128bpm.wav", "128"},
      {u"Beat 128 BPM.wav", "128"},
      {u"Beat 90bpm 128bpm.wav", "90"},
      {u"Beat 5bpm.wav", std::nullopt},
      {u"Loop 090bpm.wav", "090"},
      {u"take 1280bpm.wav", "280"},
      {u"00bpm.mp3", "00"},
      {u"999 bpm.flac", "999"},
      {u"Song 128\t \u3000Bpm.wav", "128"},  // any Unicode white space
      {u"Song \u0661\u0662\u0668bpm.wav",
       QString::fromUtf16(u"\u0661\u0662\u0668")},  // digits kept as written
      {u"Song 128 b p m.wav", std::nullopt},
      {u"Song 128-bpm.wav", std::nullopt},
      {u"track.bpm", std::nullopt},
      {u"mix 12bpm.wav", "12"},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromUtf16(c.name);
    EXPECT_EQ(_bpm_from_filename(name), c.bpm) << name.toStdString();
  }
}

class AnalyzeAudioTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  // Runs the analysis and returns its result together with what it printed.
  std::pair<AnalysisResult, std::string> analyze(const QString& file) {
    testing::internal::CaptureStdout();
    const AnalysisResult result = analyze_audio(file);
    return {result, testing::internal::GetCapturedStdout()};
  }

  QTemporaryDir dir_;
};

// Files of 20 s and exactly 45 s are read from their start; from 46 s on, from 15 s.
TEST_F(AnalyzeAudioTest, WindowStartsAt15sOnlyInFilesLongerThan45s) {
  struct Case {
    double seconds;
    double offset;
  };
  for (const Case c : {Case{20.0, 0.0}, Case{45.0, 0.0}, Case{46.0, 15.0}}) {
    const QString file = path(QStringLiteral("len%1.wav").arg(c.seconds));
    ASSERT_NO_FATAL_FAILURE(write_mono_wav(file, std::vector<float>(c.seconds * 8000, 0.0f), 8000));
    EXPECT_EQ(analysis_window_offset(audio_duration(file)), c.offset) << c.seconds << " s";
  }
  EXPECT_EQ(analysis_window_offset(600.0), 15.0);
  EXPECT_EQ(analysis_window_offset(45.001), 15.0);
}

// Sustained triads over a click track: tempo from the clicks, key from the chords.
TEST_F(AnalyzeAudioTest, SyntheticPiecesGiveTheirTempoAndKey) {
  struct Case {
    double bpm;
    std::vector<std::vector<int>> chords;  // MIDI notes
    const char* key;
  };
  const Case cases[] = {
      // Eb major: I IV V I
      {120.0, {{51, 55, 58}, {56, 60, 63}, {58, 62, 65}, {51, 55, 58}}, "Eb Maj"},
      // D minor: i iv V i
      {96.0, {{50, 53, 57}, {55, 58, 62}, {57, 61, 64}, {50, 53, 57}}, "D Min"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<float> clip = chord_loop(c.chords, 40.0, 2.0);
    const std::vector<float> clicks = click_track(c.bpm, 40.0);
    for (std::size_t i = 0; i < clip.size(); ++i)
      clip[i] += 0.5f * clicks[i];
    const QString file = path("piece.wav");
    ASSERT_NO_FATAL_FAILURE(write_mono_wav(file, clip));
    const auto [result, output] = analyze(file);
    EXPECT_EQ(result.bpm, QString::number(c.bpm));
    EXPECT_EQ(result.key, c.key);
    EXPECT_EQ(output, "[*] Analyzing Audio: " + file.toStdString() + "\n");
  }
}

TEST_F(AnalyzeAudioTest, BpmInTheFileNameIsTakenAsWritten) {
  const std::vector<std::vector<int>> a_minor = {{57, 60, 64}, {62, 65, 69}, {64, 68, 71}};
  std::vector<float> clip = chord_loop(a_minor, 12.0, 1.5);
  const std::vector<float> clicks = click_track(120.0, 12.0);
  for (std::size_t i = 0; i < clip.size(); ++i)
    clip[i] += 0.5f * clicks[i];
  const QString file = path("Loop 090bpm.wav");
  ASSERT_NO_FATAL_FAILURE(write_mono_wav(file, clip));
  EXPECT_EQ(analyze(file).first, (AnalysisResult{"090", "A Min"}));
}

// Without a beat to measure the tempo is "Err", never 0, with one line saying why; a steady tone
// still has a key, silence has none.
TEST_F(AnalyzeAudioTest, AudioWithoutABeatGivesAnErrTempo) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    bool keyed;
    const char* why;
  };
  const Case cases[] = {
      {"ten seconds of silence", std::vector<float>(10 * CD_RATE, 0.0f), false, "silent"},
      {"the shortest silence analysed", std::vector<float>(CD_RATE, 0.0f), false, "silent"},
      {"a steady tone", sine(440.0, 10.0), true, "too little onset energy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(QStringLiteral("%1.wav").arg(c.name));
    ASSERT_NO_FATAL_FAILURE(write_mono_wav(file, c.samples));
    const auto [result, output] = analyze(file);
    EXPECT_EQ(result.bpm, ANALYSIS_ERROR);
    EXPECT_EQ(result.key != ANALYSIS_ERROR, c.keyed) << result.key.toStdString();
    EXPECT_EQ(output, "[*] Analyzing Audio: " + file.toStdString() +
                          "\n[!] Analyze Error: " + file.toStdString() +
                          ": no beat to measure: the audio " + (c.keyed ? "has " : "is ") + c.why +
                          (c.keyed ? " (a steady sound, no rhythm)" : "") + "\n");
  }
}

// A corrupt file, or one with too little audio for a tempo or a key, gives the error pair and one
// error line, even when its name states a BPM.
TEST_F(AnalyzeAudioTest, UnreadableOrNearEmptyFileGivesTheErrorPairAndOneLine) {
  const QString corrupt = path("Beat 128bpm.wav");
  ASSERT_NO_FATAL_FAILURE(write_bytes(corrupt, QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24)));
  // Each file with a word its error line must hold; an empty word: any reason.
  QList<std::pair<QString, std::string>> files = {{corrupt, ""}, {path("missing 100bpm.mp3"), ""}};
  const struct {
    const char* name;
    std::size_t samples;
  } short_files[] = {{"empty 120bpm.wav", 0},
                     {"one sample 120bpm.wav", 1},
                     {"eight samples.wav", 8},
                     {"just under a second.wav", CD_RATE * 99 / 100}};
  const std::vector<float> tone = sine(440.0, 1.0);
  for (const auto& s : short_files) {
    files.append({path(s.name), s.samples == 0 ? "" : "too short"});
    ASSERT_NO_FATAL_FAILURE(write_mono_wav(
        files.back().first, std::vector<float>(tone.begin(), tone.begin() + s.samples)));
  }
  for (const auto& [file, reason] : files) {
    SCOPED_TRACE(file.toStdString());
    const auto [result, output] = analyze(file);
    EXPECT_EQ(result.bpm, ANALYSIS_ERROR);
    EXPECT_EQ(result.key, ANALYSIS_ERROR);
    // The same reason is kept with the result, for the cell that shows "Err".
    EXPECT_TRUE(result.error.contains(QString::fromStdString(reason)))
        << result.error.toStdString();
    const std::string first = "[*] Analyzing Audio: " + file.toStdString() + "\n";
    ASSERT_EQ(output.rfind(first, 0), 0u) << output;
    const std::string rest = output.substr(first.size());
    EXPECT_EQ(rest.rfind("[!] Analyze Error: ", 0), 0u) << output;
    EXPECT_GT(rest.size(), std::string("[!] Analyze Error: \n").size());
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << output;
    EXPECT_NE(rest.find(reason), std::string::npos) << rest;
    EXPECT_NE(rest.find(result.error.toStdString()), std::string::npos) << rest;
  }
}

// Analyses running at once in two threads (FFT plans are made under a lock) agree with one alone.
TEST_F(AnalyzeAudioTest, ConcurrentAnalysesAgree) {
  const std::vector<std::vector<int>> g_major = {{55, 59, 62}, {60, 64, 67}, {62, 66, 69}};
  std::vector<float> clip = chord_loop(g_major, 15.0, 1.0);
  const std::vector<float> clicks = click_track(132.0, 15.0);
  for (std::size_t i = 0; i < clip.size(); ++i)
    clip[i] += 0.5f * clicks[i];
  const QString file = path("g.wav");
  ASSERT_NO_FATAL_FAILURE(write_mono_wav(file, clip));
  testing::internal::CaptureStdout();
  const AnalysisResult alone = analyze_audio(file);
  AnalysisResult results[4];
  {
    std::thread first([&] { results[0] = analyze_audio(file), results[1] = analyze_audio(file); });
    std::thread second([&] { results[2] = analyze_audio(file), results[3] = analyze_audio(file); });
    first.join();
    second.join();
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(alone, (AnalysisResult{"132", "G Maj"}));
  for (const AnalysisResult& r : results)
    EXPECT_EQ(r, alone);
}

}  // namespace
}  // namespace tracknook
