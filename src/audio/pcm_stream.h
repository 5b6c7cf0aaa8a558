// Decoding a whole audio file piece by piece, for listening and for its waveform: interleaved
// samples at a chosen rate and channel count, from any start position.
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

namespace tracknook {

class PcmDecoder {
 public:
  // Opens the file and places the decoder at start_seconds (clamped at 0). Throws
  // std::runtime_error when the file cannot be opened as audio.
  PcmDecoder(const QString& file_path, double start_seconds, int rate, int channels);
  ~PcmDecoder();
  PcmDecoder(const PcmDecoder&) = delete;
  PcmDecoder& operator=(const PcmDecoder&) = delete;

  // The file's playing time as its container states it; 0 when unknown.
  double duration_seconds() const;
  // The next at most max_frames frames, interleaved, each sample finite and in [-1, 1]; empty at
  // the end of the audio. A file damaged midway ends where it breaks. Throws std::runtime_error
  // when not one frame of audio can be decoded.
  std::vector<float> read(std::size_t max_frames);

 private:
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace tracknook
