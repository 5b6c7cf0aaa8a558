// The system's audio device through Qt Multimedia's QAudioSink, in push mode.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include "ui/preview/audio_output.h"

namespace tracknook {
namespace {

QAudioFormat stereo_16bit(int rate) {
  QAudioFormat format;
  format.setSampleRate(rate);
  format.setChannelCount(2);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

class SystemAudioOutput : public AudioOutput {
 public:
  // The device's preferred rate is tried first, then 48000, then 44100, and a rate of 0 is
  // skipped. If none takes 16-bit stereo, rate_ keeps its 44100 default.
  explicit SystemAudioOutput(const QAudioDevice& device) : device_(device) {
    // The device's own rate when it takes 16-bit stereo at it; otherwise the common rates.
    for (const int rate : {device.preferredFormat().sampleRate(), 48000, 44100}) {
      if (rate > 0 && device.isFormatSupported(stereo_16bit(rate))) {
        rate_ = rate;
        break;
      }
    }
  }

  int rate() const override { return rate_; }

  bool start() override {
    // Any earlier sink is torn down first, so calling start again restarts on a fresh sink.
    stop();
    sink_ = std::make_unique<QAudioSink>(device_, stereo_16bit(rate_));
    io_ = sink_->start();
    // A null IO device and a sink error both count as refusal. The sink is then dropped, so
    // bytes_free, write and played_usecs report nothing until start succeeds.
    if (!io_ || sink_->error() != QAudio::NoError) {
      error_ = QStringLiteral("the audio device refused to start (error %1)")
                   .arg(static_cast<int>(sink_->error()));
      sink_.reset();
      io_ = nullptr;
      return false;
    }
    return true;
  }

  qint64 bytes_free() const override { return sink_ ? sink_->bytesFree() : 0; }

  qint64 write(const char* data, qint64 size) override { return io_ ? io_->write(data, size) : -1; }

  qint64 played_usecs() const override { return sink_ ? sink_->processedUSecs() : 0; }

  void stop() override {
    // reset drops the queued audio before the sink is destroyed.
    if (sink_) sink_->reset();
    sink_.reset();
    io_ = nullptr;
  }

  QString error() const override { return error_; }

 private:
  QAudioDevice device_;
  int rate_ = 44100;
  std::unique_ptr<QAudioSink> sink_;
  QIODevice* io_ = nullptr;  // owned by the sink
  QString error_;
};

}  // namespace

QList<OutputDevice> audio_output_devices() {
  QList<OutputDevice> devices;
  const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
  for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
    const OutputDevice entry{device.id(), device.description()};
    // The default device goes to the front and the rest keep the system's order.
    if (device.id() == preferred.id())
      devices.prepend(entry);
    else
      devices.append(entry);
  }
  return devices;
}

std::unique_ptr<AudioOutput> make_system_audio_output(const QByteArray& device_id) {
  const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
  if (outputs.isEmpty()) return nullptr;
  for (const QAudioDevice& device : outputs)
    if (!device_id.isEmpty() && device.id() == device_id)
      return std::make_unique<SystemAudioOutput>(device);
  const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
  // When there is no default device, the first listed output is used.
  return std::make_unique<SystemAudioOutput>(preferred.isNull() ? outputs.first() : preferred);
}

}  // namespace tracknook
