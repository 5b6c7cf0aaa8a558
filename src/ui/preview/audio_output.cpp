/*
 * Implements a null output that accepts any bytes and reports them as played at wall-clock speed.
 * Played time is the lesser of the time since start and the duration written. Free space keeps at
 * most about a quarter second queued ahead. Writes before start or after stop are refused with -1.
 */
#include "ui/preview/audio_output.h"

#include <algorithm>
#include <chrono>

#include "audio/preview_messages.h"

namespace tracknook {
namespace {

// What a device buffers ahead: about a quarter of a second.
constexpr qint64 NULL_BUFFER_USECS = 250'000;

qint64 now_usecs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

NullAudioOutput::NullAudioOutput(int rate) : rate_(rate) {}

bool NullAudioOutput::start() {
  started_ = now_usecs();
  written_ = 0;
  return true;
}

qint64 NullAudioOutput::elapsed_usecs() const {
  return started_ < 0 ? 0 : now_usecs() - started_;
}

qint64 NullAudioOutput::played_usecs() const {
  const qint64 written_usecs = written_ / PCM_FRAME_BYTES * 1'000'000 / rate_;
  return std::min(elapsed_usecs(), written_usecs);
}

qint64 NullAudioOutput::bytes_free() const {
  if (started_ < 0) return 0;
  const qint64 ahead_usecs = written_ / PCM_FRAME_BYTES * 1'000'000 / rate_ - played_usecs();
  // Room is the unfilled part of the buffer time, turned back into whole frames of bytes. It is
  // negative when writing has run ahead, so it is clamped to 0.
  const qint64 room = (NULL_BUFFER_USECS - ahead_usecs) * rate_ / 1'000'000 * PCM_FRAME_BYTES;
  return std::max<qint64>(0, room);
}

qint64 NullAudioOutput::write(const char*, qint64 size) {
  if (started_ < 0) return -1;
  written_ += size;
  return size;
}

void NullAudioOutput::stop() {
  started_ = -1;
  written_ = 0;
}

}  // namespace tracknook
