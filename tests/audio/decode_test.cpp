/*
 * Tests decode_audio, which decodes a time window of a file to mono float samples at a chosen
 * rate, and audio_duration. Fixtures write WAV files directly and use the ffmpeg tool to make
 * other containers, and tests that need the tool are skipped without it. The cases cover
 * sample-accurate start offsets, mixing down any channel layout with resampling, and files shorter
 * than the window. They also cover non-finite samples and inputs that must throw
 * std::runtime_error. The last cases are files with streams besides the audio and files cut short,
 * which must end where their data ends or throw.
 */
#include "audio/decode.h"

#include "audio_fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tracknook {
namespace {

using namespace test;

// Every decode here asks for this rate, whatever rate the fixture file was written at.
constexpr int RATE = 22050;

// Index of the first sample whose magnitude exceeds the threshold, or -1.
long first_above(const std::vector<float>& signal, float threshold) {
  for (std::size_t i = 0; i < signal.size(); ++i)
    if (std::fabs(signal[i]) > threshold) return static_cast<long>(i);
  return -1;
}

double rms(const std::vector<float>& signal) {
  double sum = 0.0;
  for (const float v : signal)
    sum += static_cast<double>(v) * v;
  // An empty signal gives 0 rather than dividing by zero.
  return signal.empty() ? 0.0 : std::sqrt(sum / signal.size());
}

class DecodeTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary directory, removed with the fixture.
  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  QTemporaryDir dir_;
};

// A 60 s file, silent but for a click at 20 s, in every container: the decoded window must place
// the click at the same sample whether it starts at 0 or 15 s, so seeking, timestamps, encoder
// delay and padding are all handled.
TEST_F(DecodeTest, StartsSampleAccuratelyInEveryFormat) {
  if (!have_ffmpeg()) GTEST_SKIP() << "the ffmpeg tool is needed to write the fixtures";
  // The file is silent except for a 1 kHz burst, 400 samples long, starting at exactly 20 s.
  std::vector<float> clip(60 * CD_RATE, 0.0f);
  for (int i = 0; i < 400; ++i)
    clip[20 * CD_RATE + i] = 0.8f * std::sin(2.0 * std::numbers::pi * 1000.0 * i / CD_RATE);
  const QString wav = path("click.wav");
  ASSERT_NO_FATAL_FAILURE(write_mono_wav(wav, clip));

  struct Case {
    const char* extension;
    QStringList options;
  };
  const Case cases[] = {
      {"wav", {}},
      {"flac", {}},
      {"aiff", {}},
      {"mp3", {"-ac", "2", "-b:a", "128k"}},
      {"m4a", {"-ac", "2", "-c:a", "aac", "-b:a", "112k"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const QString file = path(QStringLiteral("click.") + c.extension);
    // The WAV source is used as it is; every other format is converted from it.
    if (file != wav) {
      ASSERT_NO_FATAL_FAILURE(convert(wav, file, c.options));
    }
    // Allows 0.05 s for the lossy containers' padding.
    EXPECT_NEAR(audio_duration(file), 60.0, 0.05);
    for (const double offset : {0.0, 15.0}) {
      const std::vector<float> signal = decode_audio(file, offset, 30.0, RATE);
      // Both windows, 0 to 30 s and 15 to 45 s, lie inside the 60 s file, so each comes out
      // exactly 30 s long.
      EXPECT_EQ(signal.size(), 30u * RATE);
      // With offset 0 the click should start at 20 × 22050 = 441000, and with offset 15 at 5 ×
      // 22050 = 110250, within 3 samples. The 0.1 threshold is well below the burst's 0.8 peak.
      const long expected = std::lround((20.0 - offset) * RATE);
      EXPECT_NEAR(first_above(signal, 0.1f), expected, 3) << "offset " << offset;
    }
  }
}

// Channels are averaged and any rate is brought to the target: a sine on the first of N channels
// comes out at 1/N of its level, at the right length.
TEST_F(DecodeTest, MixesAnyLayoutDownAndResamples) {
  struct Case {
    int channels;
    int rate;
    bool float_samples;
  };
  const Case cases[] = {{1, 8000, false},  {2, 44100, true}, {3, 32000, false},
                        {6, 48000, false}, {8, 96000, true}, {2, 192000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << " Hz");
    const double seconds = 3.0;
    const std::vector<float> tone = sine(440.0, seconds, 0.8, c.rate);
    // Only the first channel carries the tone; the others stay zero.
    std::vector<float> interleaved(tone.size() * c.channels, 0.0f);
    for (std::size_t i = 0; i < tone.size(); ++i)
      interleaved[i * c.channels] = tone[i];
    const QString file = path(QStringLiteral("layout.wav"));
    ASSERT_NO_FATAL_FAILURE(write_wav(file, interleaved, c.channels, c.rate, c.float_samples));

    const std::vector<float> signal = decode_audio(file, 0.0, 30.0, RATE);
    // Allows 2 samples of rounding from resampling.
    EXPECT_NEAR(static_cast<double>(signal.size()), seconds * RATE, 2.0);
    // A sine of amplitude 0.8 has an RMS of about 0.566, and averaging N channels divides it by N.
    // For example, 6 channels should give about 0.094, within 0.02/6.
    EXPECT_NEAR(rms(signal), 0.8 / std::sqrt(2.0) / c.channels, 0.02 / c.channels);
  }
}

TEST_F(DecodeTest, FileShorterThanTheWindowGivesWhatItHas) {
  const QString file = path("short.wav");
  ASSERT_NO_FATAL_FAILURE(write_mono_wav(file, sine(220.0, 20.0)));
  EXPECT_DOUBLE_EQ(audio_duration(file), 20.0);
  EXPECT_EQ(decode_audio(file, 0.0, 30.0, RATE).size(), 20u * RATE);
  // From 15 s only the last 5 s of the 20 s file remain.
  EXPECT_EQ(decode_audio(file, 15.0, 30.0, RATE).size(), 5u * RATE);
}

// A damaged float file can hold NaN and infinity; they come out as silence, and the samples
// around them as they were.
TEST_F(DecodeTest, NonFiniteFloatSamplesBecomeSilence) {
  std::vector<float> samples = sine(441.0, 4.0, 0.5, RATE);
  // Every 100th sample in the second second becomes NaN.
  for (std::size_t i = RATE; i < 2 * RATE; i += 100)
    samples[i] = std::numeric_limits<float>::quiet_NaN();
  samples[3 * RATE] = std::numeric_limits<float>::infinity();
  samples[3 * RATE + 1] = -std::numeric_limits<float>::infinity();
  const QString file = path("damaged.wav");
  ASSERT_NO_FATAL_FAILURE(write_wav(file, samples, 1, RATE, true));

  const std::vector<float> signal = decode_audio(file, 0.0, 30.0, RATE);
  // Non-finite samples are replaced, not dropped, so the length is unchanged.
  ASSERT_EQ(signal.size(), samples.size());
  EXPECT_TRUE(std::all_of(signal.begin(), signal.end(), [](float v) { return std::isfinite(v); }));
  // Starting a quarter second after the infinities skips the samples nearest them. An RMS of about
  // 0.354 (0.5/√2) then shows the rest of the sine came through intact.
  const auto tail = std::vector<float>(signal.begin() + 3 * RATE + RATE / 4, signal.end());
  EXPECT_NEAR(rms(tail), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(DecodeTest, UnreadableInputThrows) {
  const QString empty = path("empty.wav");
  ASSERT_NO_FATAL_FAILURE(write_bytes(empty, {}));
  const QString garbage = path("garbage.mp3");
  ASSERT_NO_FATAL_FAILURE(write_bytes(garbage, QByteArray(4096, '\x5a')));
  const QString header_only = path("header.wav");
  // A valid WAV header that holds no samples.
  ASSERT_NO_FATAL_FAILURE(write_mono_wav(header_only, {}));

  for (const QString& file : {path("missing.wav"), empty, garbage, header_only,
                              QStringLiteral("http://127.0.0.1:9/remote.wav")}) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_THROW(decode_audio(file, 0.0, 30.0, RATE), std::runtime_error);
  }
  EXPECT_THROW(audio_duration(path("missing.wav")), std::runtime_error);
}

TEST_F(DecodeTest, FileWithoutAudioStreamThrows) {
  if (!have_ffmpeg()) GTEST_SKIP() << "the ffmpeg tool is needed to write the fixtures";
  const QString video = path("video.mkv");
  ASSERT_NO_FATAL_FAILURE(
      run_ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=32x32:d=1", "-c:v", "mjpeg", video}));
  try {
    decode_audio(video, 0.0, 30.0, RATE);
    FAIL() << "decoding a file without audio succeeded";
  } catch (const std::runtime_error& error) {
    // The exact message is checked, so rewording it in decode_audio breaks this test.
    EXPECT_STREQ(error.what(), "the file has no audio stream");
  }
}

// An mp3 with embedded cover art, and an MP4 with a video track before its audio.
TEST_F(DecodeTest, DecodesTheAudioBesideOtherStreams) {
  if (!have_ffmpeg()) GTEST_SKIP() << "the ffmpeg tool is needed to write the fixtures";
  const QString wav = path("tone.wav");
  ASSERT_NO_FATAL_FAILURE(write_mono_wav(wav, sine(330.0, 5.0)));
  const QString cover = path("cover.png");
  ASSERT_NO_FATAL_FAILURE(
      run_ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1", cover}));
  const QString mp3 = path("art.mp3");
  ASSERT_NO_FATAL_FAILURE(run_ffmpeg({"-i", wav, "-i", cover, "-map", "0", "-map", "1", "-c:v",
                                      "png", "-disposition:v", "attached_pic", mp3}));
  const QString mp4 = path("movie.mp4");
  ASSERT_NO_FATAL_FAILURE(
      run_ffmpeg({"-i", wav, "-f", "lavfi", "-i", "color=c=blue:s=32x32:d=5", "-map", "1", "-map",
                  "0", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", mp4}));
  for (const QString& file : {mp3, mp4}) {
    SCOPED_TRACE(file.toStdString());
    const std::vector<float> signal = decode_audio(file, 0.0, 30.0, RATE);
    // Allows 5% for the AAC encoder's padding; the RMS expects the fixture sine at 0.5 amplitude.
    EXPECT_NEAR(static_cast<double>(signal.size()), 5.0 * RATE, 0.05 * RATE);
    EXPECT_NEAR(rms(signal), 0.5 / std::sqrt(2.0), 0.05);
  }
}

// A file cut short either decodes up to the cut or fails cleanly; it never hangs or crashes.
TEST_F(DecodeTest, TruncatedFilesEndWhereTheDataEnds) {
  if (!have_ffmpeg()) GTEST_SKIP() << "the ffmpeg tool is needed to write the fixtures";
  const QString wav = path("long.wav");
  ASSERT_NO_FATAL_FAILURE(write_mono_wav(wav, sine(262.0, 20.0)));
  for (const char* extension : {"wav", "flac", "mp3", "m4a"}) {
    SCOPED_TRACE(extension);
    const QString whole = path(QStringLiteral("whole.") + extension);
    // The WAV is copied rather than converted.
    if (QString(extension) == "wav")
      QFile::copy(wav, whole);
    else
      ASSERT_NO_FATAL_FAILURE(convert(wav, whole));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const double fraction : {0.5, 0.01}) {
      const QString cut = path(QStringLiteral("cut.") + extension);
      ASSERT_NO_FATAL_FAILURE(
          write_bytes(cut, bytes.left(static_cast<qsizetype>(bytes.size() * fraction))));
      try {
        const std::vector<float> signal = decode_audio(cut, 0.0, 30.0, RATE);
        // The bound is the kept fraction of the 20 s plus 1 s of slack. For example, half the file
        // allows at most 11 × 22050 = 242550 samples.
        EXPECT_LE(signal.size(), static_cast<std::size_t>((fraction * 20.0 + 1.0) * RATE));
      } catch (const std::runtime_error&) {
        // a clean failure is as good as a partial result
      }
    }
  }
}

}  // namespace
}  // namespace tracknook
