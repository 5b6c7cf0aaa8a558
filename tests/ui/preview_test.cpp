// Listening from the window: the player's play/stop/switch/seek states over a recording output
// (no sound device here), the strip and the table's keys in the window, and the waveform's
// painting at two pixel ratios against a reference drawn in the test.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>

#include "../audio/audio_fixtures.h"
#include "audio/preview_messages.h"
#include "main_window_fixture.h"
#include "ui/preview/play_button.h"
#include "ui/preview/preview_player.h"
#include "ui/preview/preview_strip.h"
#include "ui/preview/waveform_widget.h"
#include "ui/ui_styles.h"

namespace tracknook {
namespace {

const QString CHILD = QStringLiteral(FAKE_ANALYSIS_CHILD);
constexpr int RATE = test::CD_RATE;

// A device that plays what it is given at once, takes at most `room` bytes per tick and keeps
// everything for the test to read.
struct Recording {
  QByteArray audio;
  int starts = 0;
  bool running = false;
};

class RecordingOutput : public AudioOutput {
 public:
  explicit RecordingOutput(std::shared_ptr<Recording> record) : record_(std::move(record)) {}
  int rate() const override { return RATE; }
  bool start() override {
    ++record_->starts;
    record_->running = true;
    played_ = 0;
    return true;
  }
  qint64 bytes_free() const override { return record_->running ? 32 * 1024 : 0; }
  qint64 write(const char* data, qint64 size) override {
    record_->audio.append(data, size);
    played_ += size;
    return size;
  }
  qint64 played_usecs() const override { return played_ / PCM_FRAME_BYTES * 1'000'000 / RATE; }
  void stop() override { record_->running = false; }

 private:
  std::shared_ptr<Recording> record_;
  qint64 played_ = 0;
};

AudioOutputFactory recording(const std::shared_ptr<Recording>& record) {
  return [record] { return std::make_unique<RecordingOutput>(record); };
}

// Stereo frames whose left sample counts up, so that any frame tells where in the file it lies.
void write_counting_wav(const QString& path, int frames) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<float>(i % 16384) / 32767.0f);
    samples.push_back(0.0f);
  }
  test::write_wav(path, samples, 2, RATE);
}

std::int16_t left_sample(const QByteArray& pcm, qsizetype frame) {
  std::int16_t value;
  std::memcpy(&value, pcm.constData() + frame * PCM_FRAME_BYTES, 2);
  return value;
}

class PreviewPlayerTest : public testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
  std::shared_ptr<Recording> record = std::make_shared<Recording>();
  PreviewPlayer player{recording(record), [] { return CHILD; }};
};

TEST_F(PreviewPlayerTest, PlaysAFileToItsEndAndStopsBySelf) {
  write_counting_wav(path("a.wav"), RATE / 2);
  QSignalSpy first(&player, &PreviewPlayer::first_audio);
  QSignalSpy finished(&player, &PreviewPlayer::finished);
  player.play(path("a.wav"));
  EXPECT_EQ(player.state(), PreviewPlayer::State::starting);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
  EXPECT_EQ(first.count(), 1);
  EXPECT_GE(player.first_audio_ms(), 0);
  EXPECT_EQ(player.state(), PreviewPlayer::State::stopped);
  EXPECT_EQ(record->audio.size(), (RATE / 2) * PCM_FRAME_BYTES);
  EXPECT_FALSE(record->running);
}

TEST_F(PreviewPlayerTest, StopSwitchAndSeekEachReplaceWhatPlays) {
  write_counting_wav(path("long.wav"), 30 * RATE);
  write_counting_wav(path("other.wav"), RATE);
  QSignalSpy states(&player, &PreviewPlayer::state_changed);
  player.play(path("long.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == PreviewPlayer::State::playing; }));
  player.stop();
  EXPECT_EQ(player.state(), PreviewPlayer::State::stopped);
  EXPECT_FALSE(record->running);
  const qsizetype after_stop = record->audio.size();
  QTest::qWait(50);
  EXPECT_EQ(record->audio.size(), after_stop);  // nothing more reaches the output
  EXPECT_EQ(states.count(), 3);                 // starting, playing, stopped

  // Switching: the other file from its start, on a freshly started output.
  player.play(path("long.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == PreviewPlayer::State::playing; }));
  record->audio.clear();
  player.play(path("other.wav"));
  EXPECT_EQ(player.audio_path(), path("other.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == PreviewPlayer::State::stopped; }));
  EXPECT_EQ(record->audio.size(), RATE * PCM_FRAME_BYTES);
  EXPECT_EQ(left_sample(record->audio, 0), 0);

  // Seeking: the audio after it starts where asked, and the position counts from there.
  player.play(path("long.wav"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == PreviewPlayer::State::playing; }));
  record->audio.clear();
  player.seek(29.5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == PreviewPlayer::State::stopped; }));
  ASSERT_EQ(record->audio.size(), (RATE / 2) * PCM_FRAME_BYTES);
  EXPECT_EQ(left_sample(record->audio, 0), (29 * RATE + RATE / 2) % 16384);
  player.seek(3);  // nothing plays: nothing to move
  EXPECT_EQ(player.state(), PreviewPlayer::State::stopped);
}

TEST_F(PreviewPlayerTest, FilesThatCannotPlayFailWithAReasonAndNoOutputMeansNoPlayback) {
  test::write_bytes(path("broken.mp3"), QByteArray(4000, 'x'));
  QSignalSpy failed(&player, &PreviewPlayer::failed);
  for (const QString& bad : {path("broken.mp3"), path("absent.wav")}) {
    player.play(bad);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 10000));
    const QList<QVariant> reason = failed.takeFirst();
    EXPECT_EQ(reason.at(0).toString(), bad);
    EXPECT_FALSE(reason.at(1).toString().isEmpty());
    EXPECT_EQ(player.state(), PreviewPlayer::State::stopped);
  }
  player.set_output_factory([] { return nullptr; });
  write_counting_wav(path("fine.wav"), RATE);
  player.play(path("fine.wav"));
  EXPECT_EQ(failed.count(), 1);
  EXPECT_EQ(player.state(), PreviewPlayer::State::stopped);
}

class PreviewWindowTest : public test::MainWindowTest {
 protected:
  // Two projects with an export each and one without, the newest first in the table.
  std::unique_ptr<TrackNookWindow> open_preview_window() {
    QDir().mkpath(home.file("m"));
    write_counting_wav(home.file("m/Alpha Master.wav"), 20 * RATE);
    write_counting_wav(home.file("m/Beta Master.wav"), 20 * RATE);
    add_project({.name = "Alpha.als", .mtime = 3e9, .audio = home.file("m/Alpha Master.wav")});
    add_project({.name = "Beta.als", .mtime = 2e9, .audio = home.file("m/Beta Master.wav")});
    add_project({.name = "Silent.als", .mtime = 1e9});
    auto window = open_window();
    window->analysis_program = CHILD;
    window->preview_strip->find_audio = [](const QString&, const QString&) {
      return std::optional<QString>();  // the analysed audio stands
    };
    window->preview_strip->set_output(recording(record), true);
    window->show();
    window->table->setFocus();
    return window;
  }

  // Selects a row as a click does and waits until its audio and waveform are known.
  static void select(TrackNookWindow& window, int row) {
    QSignalSpy ready(window.preview_strip, &PreviewStrip::project_ready);
    window.table->setCurrentCell(row, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }, 10000));
  }

  std::shared_ptr<Recording> record = std::make_shared<Recording>();
};

TEST_F(PreviewWindowTest, SpacePlaysEscapeStopsAndAnotherRowSwitches) {
  auto window = open_preview_window();
  PreviewStrip& strip = *window->preview_strip;
  ASSERT_NO_FATAL_FAILURE(select(*window, 0));
  EXPECT_EQ(strip.audio(), home.file("m/Alpha Master.wav"));
  ASSERT_TRUE(strip.waveform->peaks());
  EXPECT_EQ(strip.waveform->peaks()->low.size(), std::size_t(WAVEFORM_PEAK_COUNT));

  QTest::keyClick(window->table, Qt::Key_Space);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return strip.player->state() == PreviewPlayer::State::playing; }));
  EXPECT_EQ(strip.player->audio_path(), home.file("m/Alpha Master.wav"));
  EXPECT_TRUE(strip.play_button->playing());
  EXPECT_EQ(window->table->currentRow(), 0);  // Space did not move the selection

  // Another row while playing: its export plays instead.
  window->table->setCurrentCell(1, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return strip.player->audio_path() == home.file("m/Beta Master.wav") &&
           strip.player->state() == PreviewPlayer::State::playing;
  }));
  // A click on the waveform seeks, and the played part follows.
  QTest::mouseClick(strip.waveform, Qt::LeftButton, {},
                    QPoint(strip.waveform->width() * 3 / 4, strip.waveform->height() / 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip.waveform->played().value_or(0) >= 0.74; }));
  EXPECT_GE(strip.player->position_seconds(), 14.9);

  QTest::keyClick(window->table, Qt::Key_Escape);
  EXPECT_EQ(strip.player->state(), PreviewPlayer::State::stopped);
  EXPECT_FALSE(strip.waveform->played());
  QTest::keyClick(window->table, Qt::Key_Space);  // and Space plays again
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return strip.player->state() == PreviewPlayer::State::playing; }));
  QTest::keyClick(window->table, Qt::Key_Space);
  EXPECT_EQ(strip.player->state(), PreviewPlayer::State::stopped);

  // A table refresh clears the selection but leaves what plays alone.
  QTest::keyClick(window->table, Qt::Key_Space);
  window->refresh_table();
  EXPECT_NE(strip.player->state(), PreviewPlayer::State::stopped);
}

TEST_F(PreviewWindowTest, AProjectWithoutAudioAndAWindowWithoutDeviceSaySoQuietly) {
  auto window = open_preview_window();
  PreviewStrip& strip = *window->preview_strip;
  ASSERT_NO_FATAL_FAILURE(select(*window, 2));
  EXPECT_EQ(strip.audio(), QString());
  EXPECT_EQ(strip.info_label->text(), "No exported audio found for this project.");
  EXPECT_FALSE(strip.play_button->isEnabled());
  QTest::keyClick(window->table, Qt::Key_Space);
  EXPECT_EQ(strip.player->state(), PreviewPlayer::State::stopped);
  EXPECT_EQ(record->starts, 0);

  window->set_language("zh");
  EXPECT_EQ(strip.info_label->text(), "未找到这个工程的导出音频。");
  window->set_language("en");

  strip.set_output([] { return nullptr; }, false);
  ASSERT_NO_FATAL_FAILURE(select(*window, 0));
  EXPECT_FALSE(strip.play_button->isEnabled());
  EXPECT_EQ(strip.play_button->toolTip(),
            "Playback is off: this computer has no audio output device.");
  QTest::keyClick(window->table, Qt::Key_Space);
  EXPECT_EQ(strip.player->state(), PreviewPlayer::State::stopped);
  EXPECT_EQ(strip.info_label->text(), "Playback is off: this computer has no audio output device.");

  // An export that is no audio at all gives a short line, with the reason in its tooltip.
  strip.set_output(recording(record), true);
  test::write_bytes(home.file("m/Alpha Master.wav"), QByteArray(3000, 'x'));
  window->table->setCurrentCell(1, 2);
  ASSERT_NO_FATAL_FAILURE(select(*window, 0));
  EXPECT_EQ(strip.info_label->text(), "This audio file cannot be played.");
  EXPECT_TRUE(strip.info_label->toolTip().startsWith("Alpha Master.wav: "));
}

// The reference: for each device-pixel column, the peak's span in the colour of its side of the
// play position, on the surface colour; drawn here from the same peaks without the widget.
QImage reference(const WaveformPeaks& peaks, QSize size, int ratio, double played) {
  const int width = size.width() * ratio, height = size.height() * ratio;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(palette_color(palette::SURFACE));
  // The loudest peak fills the height between the margins of 4 logical pixels.
  float loudest = 0;
  for (std::size_t i = 0; i < peaks.low.size(); ++i)
    loudest = std::max({loudest, -peaks.low[i], peaks.high[i]});
  const double reach = (height / 2.0 - 4 * ratio) / loudest;
  const int played_columns = static_cast<int>(std::lround(played * width));
  for (int x = 0; x < width; ++x) {
    const std::size_t i = static_cast<std::size_t>(x) * peaks.low.size() / width;
    const int top = height / 2 - static_cast<int>(std::lround(peaks.high[i] * reach));
    const int bottom = height / 2 - static_cast<int>(std::lround(peaks.low[i] * reach));
    const QColor color =
        palette_color(x < played_columns ? palette::ACCENT : palette::TEXT_SECONDARY);
    for (int y = std::max(0, top); y < std::min(height, std::max(top + 1, bottom)); ++y)
      image.setPixelColor(x, y, color);
  }
  for (int x = played_columns; x < played_columns + ratio; ++x)
    for (int y = 0; y < height; ++y)
      image.setPixelColor(x, y, palette_color(palette::TEXT));
  return image;
}

TEST(WaveformPaint, MatchesTheReferenceAtOneAndTwoPixelRatios) {
  // A rising and falling envelope over 1,000 stretches, not symmetric, so that a flipped or
  // shifted drawing differs; steps of 8 stretches, so that every column shows one step at both
  // ratios.
  WaveformPeaks peaks;
  for (int i = 0; i < WAVEFORM_PEAK_COUNT; ++i) {
    const float envelope = std::sin(std::numbers::pi_v<float> * i / WAVEFORM_PEAK_COUNT);
    peaks.high.push_back(envelope * (i / 8 % 7 == 0 ? 1.0f : 0.6f));
    peaks.low.push_back(-envelope * 0.8f);
  }
  const QSize size(250, 40);
  for (const int ratio : {1, 2}) {
    SCOPED_TRACE(ratio);
    QImage painted(size * ratio, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(ratio);
    painted.fill(Qt::black);
    {
      QPainter painter(&painted);
      paint_waveform(painter, size, ratio, &peaks, 0.4);
    }
    const QImage expected = reference(peaks, size, ratio, 0.4);
    ASSERT_EQ(painted.size(), expected.size());
    // Crisp: every pixel is one of the theme's four colours, never a blend of them.
    int differing = 0;
    for (int y = 0; y < painted.height(); ++y)
      for (int x = 0; x < painted.width(); ++x)
        if (painted.pixel(x, y) != expected.pixel(x, y)) ++differing;
    // Within a tolerance: the few columns where a wider stretch range raises a peak by a pixel.
    EXPECT_LT(differing, painted.width() * painted.height() / 100);
    QSet<QRgb> colors;
    for (int y = 0; y < painted.height(); ++y)
      for (int x = 0; x < painted.width(); ++x)
        colors.insert(painted.pixel(x, y));
    EXPECT_LE(colors.size(), 4);
    // A quieter file shows the same shape: the drawing follows its loudest peak.
    WaveformPeaks quiet = peaks;
    for (std::size_t i = 0; i < quiet.low.size(); ++i) {
      quiet.low[i] *= 0.25f;
      quiet.high[i] *= 0.25f;
    }
    QImage quiet_painted(size * ratio, QImage::Format_ARGB32_Premultiplied);
    quiet_painted.setDevicePixelRatio(ratio);
    {
      QPainter painter(&quiet_painted);
      paint_waveform(painter, size, ratio, &quiet, 0.4);
    }
    EXPECT_EQ(quiet_painted, painted);
  }
  // Without peaks: a flat line in the middle, nothing else.
  QImage empty(size, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&empty);
    paint_waveform(painter, size, 1, nullptr, std::nullopt);
  }
  EXPECT_EQ(empty.pixelColor(10, 20), palette_color(palette::CONTROL_RAISED));
  EXPECT_EQ(empty.pixelColor(10, 5), palette_color(palette::SURFACE));
}

}  // namespace
}  // namespace tracknook
