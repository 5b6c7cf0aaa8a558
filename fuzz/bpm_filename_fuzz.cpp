// The tempo stated in a file name ("Beat 128bpm.wav").
#include "audio/audio_engine.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString name = QString::fromUtf8(fuzz::bytes(data, size));
  if (const auto bpm = _bpm_from_filename(name)) {
    require(bpm->size() >= 2 && bpm->size() <= 6, "two or three digits");  // UTF-16 units
    for (const QChar c : *bpm)
      require(c.isDigit() || c.isSurrogate(), "digits only");
  }
  return 0;
}
