// Listening through the analysis process: the stream replies' framing, whole streams of generated
// files of several sizes, a file that ends early, a child that dies midway, a stream replaced by a
// seek, and the waveform of a known signal.
#include "audio/preview_stream.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/analysis_process.h"
#include "audio/preview_messages.h"
#include "audio/waveform.h"
#include "audio_fixtures.h"

namespace tracknook {
namespace {

using namespace std::chrono_literals;
const QString CHILD = QStringLiteral(FAKE_ANALYSIS_CHILD);
constexpr int RATE = test::CD_RATE;

bool never() {
  return false;
}

QByteArray payload_of(const QByteArray& frame) {
  QByteArray buffer = frame, payload;
  EXPECT_EQ(_take_frame(buffer, payload), FrameStatus::complete);
  return payload;
}

TEST(StreamReplies, DecodeOnlyWellFormedFrames) {
  using Kind = StreamReply::Kind;
  struct Case {
    const char* name;
    QByteArray payload;
    Kind kind;
    qsizetype pcm_bytes = 0;
  };
  const auto pcm = [](qsizetype bytes) -> QByteArray {
    return QByteArray(1, 'D') + QByteArray(bytes, '\x01');
  };
  const qsizetype most = PCM_CHUNK_FRAMES * PCM_FRAME_BYTES;
  const Case cases[] = {
      {"one frame", pcm(4), Kind::pcm, 4},
      {"a full chunk", pcm(most), Kind::pcm, most},
      {"no frames", pcm(0), Kind::invalid},
      {"half a frame", pcm(2), Kind::invalid},
      {"a frame and a sample", pcm(6), Kind::invalid},
      {"longer than a chunk", pcm(most + 4), Kind::invalid},
      {"header", payload_of(_encode_stream_header(301.5)), Kind::header},
      {"short header", QByteArray("H1234567"), Kind::invalid},
      {"end", payload_of(_encode_stream_end()), Kind::end},
      {"end with bytes", QByteArray("E!"), Kind::invalid},
      {"error", payload_of(_encode_error_reply("cannot open the file")), Kind::error},
      {"error in bad UTF-8", QByteArray("X\xff\xfe"), Kind::invalid},
      {"an analysis reply", payload_of(_encode_reply({"120", "A Min"})), Kind::invalid},
      {"empty", QByteArray(), Kind::invalid},
  };
  for (const Case& c : cases) {
    const StreamReply reply = _decode_stream_reply(c.payload);
    EXPECT_EQ(reply.kind, c.kind) << c.name;
    EXPECT_EQ(reply.pcm.size(), c.pcm_bytes) << c.name;
  }
  EXPECT_EQ(_decode_stream_reply(payload_of(_encode_stream_header(301.5))).duration_seconds, 301.5);
  const auto request =
      _decode_stream_request(payload_of(_encode_stream_request({"/m/ä.mp3", 12.5, 48000})));
  EXPECT_EQ(request, (StreamRequest{"/m/ä.mp3", 12.5, 48000}));
  EXPECT_EQ(_decode_stream_request(payload_of(_encode_stream_request({"/m/a.mp3", NAN, 48000}))),
            std::nullopt);
  EXPECT_EQ(_decode_stream_request(payload_of(_encode_stream_request({"/m/a.mp3", 0, 0}))),
            std::nullopt);
  // Chunk samples are rounded and clipped into 16 bits.
  const QByteArray chunk = payload_of(_encode_pcm_chunk({1.5f, -1.0f, 0.5f, 0.0f}));
  std::int16_t samples[4];
  std::memcpy(samples, chunk.constData() + 1, sizeof samples);
  EXPECT_EQ(samples[0], 32767);
  EXPECT_EQ(samples[1], -32767);
  EXPECT_EQ(samples[2], 16384);
  EXPECT_EQ(samples[3], 0);
}

// Stereo frames whose left sample counts up (frame i holds i mod 16384 / 32767), so that any
// frame says where in the file it lies.
std::vector<float> counting_frames(int frames) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<float>(i % 16384) / 32767.0f);
    samples.push_back(-0.25f);
  }
  return samples;
}

std::int16_t left_sample(const QByteArray& pcm, qsizetype frame) {
  std::int16_t value;
  std::memcpy(&value, pcm.constData() + frame * PCM_FRAME_BYTES, 2);
  return value;
}

// Pumps until the stream ends or fails (or 10 s pass); returns all of its audio.
QByteArray drain(PreviewStream& stream) {
  QByteArray audio;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < give_up) {
    const auto status = stream.pump(1 << 20);
    audio += stream.take(1 << 20);
    if (status == PreviewStream::Status::ended || status == PreviewStream::Status::failed ||
        status == PreviewStream::Status::idle)
      break;
    stream.wait(50ms);
  }
  return audio;
}

class PreviewStreamTest : public testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
  PreviewStream stream{CHILD};
};

TEST_F(PreviewStreamTest, WholeFilesOfEverySizeArriveFrameForFrame) {
  const int sizes[] = {1,
                       PCM_CHUNK_FRAMES - 1,
                       PCM_CHUNK_FRAMES,
                       PCM_CHUNK_FRAMES + 1,
                       3 * PCM_CHUNK_FRAMES + 17,
                       10 * RATE};
  std::optional<std::int64_t> first_process;
  for (const int frames : sizes) {
    SCOPED_TRACE(frames);
    const QString file = path(QStringLiteral("%1.wav").arg(frames));
    test::write_wav(file, counting_frames(frames), 2, RATE);
    stream.start(file, 0, RATE);
    const QByteArray audio = drain(stream);
    EXPECT_EQ(stream.status(), PreviewStream::Status::ended) << stream.error().toStdString();
    ASSERT_EQ(audio.size(), qsizetype(frames) * PCM_FRAME_BYTES);
    EXPECT_NEAR(stream.duration_seconds(), double(frames) / RATE, 0.001);
    for (const qsizetype at : {qsizetype(0), qsizetype(frames - 1)})
      EXPECT_EQ(left_sample(audio, at), at % 16384);
    // One process serves every file.
    if (!first_process) first_process = stream.process_id();
    EXPECT_EQ(stream.process_id(), first_process);
  }
}

TEST_F(PreviewStreamTest, AFileThatEndsEarlyEndsTheStreamCleanlyAndBadFilesSayWhy) {
  const QString whole = path("whole.wav");
  test::write_wav(whole, counting_frames(RATE), 2, RATE);
  QFile file(whole);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.resize(44 + 1000 * PCM_FRAME_BYTES + 2));  // the header still says one second
  file.close();
  stream.start(whole, 0, RATE);
  const QByteArray audio = drain(stream);
  EXPECT_EQ(stream.status(), PreviewStream::Status::ended);
  EXPECT_EQ(audio.size(), 1000 * PCM_FRAME_BYTES);

  const QString noise = path("noise.mp3");
  test::write_bytes(noise, QByteArray(5000, 'z'));
  for (const QString& bad : {noise, path("absent.wav")}) {
    stream.start(bad, 0, RATE);
    EXPECT_TRUE(drain(stream).isEmpty());
    EXPECT_EQ(stream.status(), PreviewStream::Status::failed);
    EXPECT_FALSE(stream.error().isEmpty());
  }
  // The process survives bad files.
  stream.start(whole, 0, RATE);
  EXPECT_EQ(drain(stream).size(), 1000 * PCM_FRAME_BYTES);
}

TEST_F(PreviewStreamTest, AChildThatDiesMidStreamFailsThatStreamAndTheNextStartsAfresh) {
  const QString file = path("long.wav");
  test::write_wav(file, counting_frames(20 * RATE), 2, RATE);
  stream.start(file, 0, RATE);
  // Take a little, so the child is blocked writing the rest, then kill it.
  while (stream.buffered() == 0) {
    stream.wait(50ms);
    stream.pump(PCM_FRAME_BYTES);
  }
  const auto killed = stream.process_id();
  ASSERT_TRUE(killed);
  ::kill(static_cast<pid_t>(*killed), SIGKILL);
  drain(stream);
  EXPECT_EQ(stream.status(), PreviewStream::Status::failed);
  EXPECT_EQ(stream.process_id(), std::nullopt);

  stream.start(file, 19, RATE);
  EXPECT_EQ(drain(stream).size(), qsizetype(RATE) * PCM_FRAME_BYTES);
  EXPECT_NE(stream.process_id(), killed);
}

TEST_F(PreviewStreamTest, ASeekReplacesTheStreamAndACancelEndsIt) {
  const QString file = path("long.wav");
  test::write_wav(file, counting_frames(20 * RATE), 2, RATE);
  stream.start(file, 0, RATE);
  while (stream.buffered() == 0) {
    stream.wait(50ms);
    stream.pump(PCM_FRAME_BYTES);
  }
  // Seeking to 0.25 s: no audio of the first stream is handed out afterwards.
  stream.start(file, 0.25, RATE);
  const QByteArray audio = drain(stream);
  EXPECT_EQ(stream.status(), PreviewStream::Status::ended);
  ASSERT_EQ(audio.size(), qsizetype(20 * RATE - RATE / 4) * PCM_FRAME_BYTES);
  EXPECT_EQ(left_sample(audio, 0), (RATE / 4) % 16384);

  stream.start(file, 0, RATE);
  stream.cancel();
  EXPECT_EQ(stream.pump(1 << 20), PreviewStream::Status::idle);
  // Once the cancelled stream's leftovers are read, a new one starts clean.
  stream.start(file, 19.5, RATE);
  const QByteArray tail = drain(stream);
  ASSERT_EQ(tail.size(), qsizetype(RATE / 2) * PCM_FRAME_BYTES);
  EXPECT_EQ(left_sample(tail, 0), (19 * RATE + RATE / 2) % 16384);
}

// Half a second of a 440 Hz sine at amplitude 0.5, then half a second of silence, then a single
// full-scale click: the waveform shows each where it lies.
TEST_F(PreviewStreamTest, PeaksOfAKnownSignalInProcessAndThroughTheProcess) {
  std::vector<float> signal;
  for (int i = 0; i < RATE; ++i)
    signal.push_back(i < RATE / 2 ? 0.5f * std::sin(2 * std::numbers::pi_v<float> * 440 * i / RATE)
                                  : 0.0f);
  signal.insert(signal.end(), RATE / 1000, 1.0f);  // a 1 ms full-scale click
  for (int i = 0; i < RATE / 10; ++i)
    signal.push_back(0.0f);
  const QString file = path("known.wav");
  test::write_mono_wav(file, signal);

  const WaveformPeaks peaks = compute_peaks(file, 100);
  ASSERT_EQ(peaks.low.size(), 100u);
  EXPECT_NEAR(peaks.duration_seconds, 1.101, 0.002);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(peaks.low[i], peaks.high[i]);
    const double at = (i + 0.5) * 1.101 / 100;  // the middle of stretch i, in seconds
    if (at < 0.49) {
      EXPECT_NEAR(peaks.high[i], 0.5, 0.03);
      EXPECT_NEAR(peaks.low[i], -0.5, 0.03);
    } else if (at > 0.52 && at < 0.99) {
      EXPECT_NEAR(peaks.high[i], 0.0, 0.01);
      EXPECT_NEAR(peaks.low[i], 0.0, 0.01);
    }
  }
  const auto loudest = std::max_element(peaks.high.begin(), peaks.high.end()) - peaks.high.begin();
  EXPECT_EQ(loudest, 90);  // the click, at 1.0 s of 1.101
  EXPECT_GT(peaks.high[loudest], 0.95);

  // A file shorter than the stretches asked for gives fewer; folding never invents a stretch.
  EXPECT_EQ(_fold_peaks({0.1f, 0.2f}, {0.3f, 0.4f}, 1000).low.size(), 2u);
  EXPECT_EQ(_fold_peaks({-0.1f, -0.2f, -0.3f}, {0.3f, 0.1f, 0.2f}, 2),
            (WaveformPeaks{{-0.1f, -0.3f}, {0.3f, 0.2f}, 0}));

  IsolatedAudioAnalyzer analyzer{CHILD};
  const auto outcome = analyzer.compute_peaks(file, never);
  ASSERT_TRUE(outcome && outcome->peaks);
  EXPECT_EQ(outcome->peaks->low.size(), std::size_t(WAVEFORM_PEAK_COUNT));
  EXPECT_NEAR(outcome->peaks->duration_seconds, 1.101, 0.002);
  const auto bad = analyzer.compute_peaks(path("absent.wav"), never);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->peaks);
  EXPECT_FALSE(bad->error.isEmpty());
  // The same process goes on answering analyses.
  EXPECT_EQ(analyzer.analyze("/music/One.wav", never), (AnalysisResult{"120", "One"}));
}

}  // namespace
}  // namespace tracknook
