// The audio decoder's entry on arbitrary file contents: duration, then the analysis window.
#include <QDir>
#include <QFile>
#include <QUuid>

#include "audio/decode.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The decoder reads files; one scratch file per process, rewritten for each input.
  static const QString path =
      QDir(QDir("/dev/shm").exists() ? "/dev/shm" : QDir::tempPath())
          .filePath("tracknook-fuzz-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(fuzz::bytes(data, size));
  }
  try {
    const double duration = audio_duration(path);
    const std::vector<float> signal = decode_audio(path, duration > 45.0 ? 15.0 : 0.0, 30.0, 22050);
    require(signal.size() <= std::size_t(30 * 22050) + 1, "at most the window");
  } catch (const std::exception&) {
    // Refusing a file is a fine answer.
  }
  return 0;
}
