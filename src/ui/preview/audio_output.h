// Where the preview's audio goes: an interface the player writes 16-bit stereo PCM to, the system
// device behind it (QAudioSink, audio_output_qt.cpp), and a null output that plays nothing in
// real time, for machines without a device. Tests put their own in its place.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace tracknook {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // The sample rate the stream should have: what the device prefers.
  virtual int rate() const = 0;
  // Starts taking audio; false (error() says why) when the device refuses.
  virtual bool start() = 0;
  // How many bytes write() takes now without blocking.
  virtual qint64 bytes_free() const = 0;
  virtual qint64 write(const char* data, qint64 size) = 0;
  // Microseconds of audio played since start().
  virtual qint64 played_usecs() const = 0;
  // Stops at once, dropping what was written and not yet played.
  virtual void stop() = 0;
  virtual QString error() const { return {}; }
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

struct OutputDevice {
  QByteArray id;
  QString description;
};

// The system's audio outputs, the default first.
QList<OutputDevice> audio_output_devices();

// An output on the device with this id, or on the system default when the id is empty or names no
// device any more; none when the system has no output at all.
std::unique_ptr<AudioOutput> make_system_audio_output(const QByteArray& device_id);

// Takes audio as a device would, in real time, and plays nothing.
class NullAudioOutput : public AudioOutput {
 public:
  explicit NullAudioOutput(int rate = 44100);
  int rate() const override { return rate_; }
  bool start() override;
  qint64 bytes_free() const override;
  qint64 write(const char* data, qint64 size) override;
  qint64 played_usecs() const override;
  void stop() override;

 private:
  qint64 elapsed_usecs() const;
  const int rate_;
  qint64 started_ = -1;  // steady-clock microseconds at start(), -1 while stopped
  qint64 written_ = 0;   // bytes
};

}  // namespace tracknook
