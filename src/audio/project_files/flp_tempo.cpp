#include "audio/project_files/flp_tempo.h"

#include <QBuffer>
#include <QFile>
#include <cstdint>

#include "audio/project_files/project_file_error.h"

namespace tracknook {
namespace {

constexpr int FIRST_WORD_EVENT = 64;
constexpr int FIRST_DWORD_EVENT = 128;
constexpr int FIRST_BLOCK_EVENT = 192;
constexpr int TEMPO_EVENT = 156;              // BPM x 1000
constexpr int COARSE_TEMPO_EVENT = 66;        // whole BPM, older versions
constexpr int FINE_TEMPO_EVENT = 93;          // thousandths of a BPM, older versions
constexpr std::uint32_t MIN_HEADER_SIZE = 6;  // format, channel count, pulses per quarter
constexpr std::uint32_t MAX_HEADER_SIZE = 1024;
constexpr int PROJECT_FORMAT = 0;

// Reads with every length checked against what is left of the file.
class Reader {
 public:
  explicit Reader(QIODevice& device) : _device(device) {}

  QByteArray take(qint64 size) {
    require(size);
    const QByteArray bytes = _device.read(size);
    if (bytes.size() != size) throw ProjectFileError("truncated file");
    return bytes;
  }
  std::uint32_t number(int size) {
    const QByteArray bytes = take(size);
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
      value |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
  }
  void skip(qint64 size) {
    require(size);
    if (_device.skip(size) != size) throw ProjectFileError("truncated file");
  }
  qint64 position() const { return _device.pos(); }
  bool at_end() const { return _device.atEnd(); }

  void require(qint64 size) const {
    if (size < 0 || size > _device.size() - _device.pos())
      throw ProjectFileError("length runs past the end of the file");
  }

 private:
  QIODevice& _device;
};

// The block length of an event of ids 192-255: 7 bits a byte, lowest first.
std::uint32_t block_length(Reader& reader) {
  std::uint32_t length = 0;
  for (int shift = 0; shift < 32; shift += 7) {
    const std::uint32_t byte = reader.number(1);
    length |= (byte & 0x7F) << shift;
    if (!(byte & 0x80)) return length;
  }
  throw ProjectFileError("malformed event length");
}

void read_header(Reader& reader) {
  if (reader.take(4) != "FLhd") throw ProjectFileError("not an FL Studio project");
  const std::uint32_t size = reader.number(4);
  if (size < MIN_HEADER_SIZE || size > MAX_HEADER_SIZE) throw ProjectFileError("malformed header");
  if (static_cast<std::int16_t>(reader.number(2)) != PROJECT_FORMAT)
    throw ProjectFileError("not an FL Studio project");
  reader.skip(size - 2);
}

}  // namespace

std::optional<double> flp_tempo(QIODevice& device) {
  Reader reader(device);
  read_header(reader);
  // Chunks other than the data chunk may precede it and are passed over.
  for (;;) {
    if (reader.at_end()) throw ProjectFileError("no data chunk");
    const QByteArray id = reader.take(4);
    const std::uint32_t size = reader.number(4);
    if (id != "FLdt") {
      reader.skip(size);
      continue;
    }
    reader.require(size);
    const qint64 end = reader.position() + size;
    std::optional<std::uint32_t> coarse, fine;
    while (reader.position() < end) {
      const int event = static_cast<int>(reader.number(1));
      qint64 length;
      std::uint32_t value = 0;
      if (event < FIRST_WORD_EVENT)
        value = reader.number(1);
      else if (event < FIRST_DWORD_EVENT)
        value = reader.number(2);
      else if (event < FIRST_BLOCK_EVENT)
        value = reader.number(4);
      else if (length = block_length(reader); reader.position() + length <= end)
        reader.skip(length);
      else
        throw ProjectFileError("event runs past the end of the data chunk");
      if (reader.position() > end)
        throw ProjectFileError("event runs past the end of the data chunk");
      if (event == TEMPO_EVENT) return value / 1000.0;
      if (event == COARSE_TEMPO_EVENT && !coarse) coarse = value;
      if (event == FINE_TEMPO_EVENT && !fine) fine = value;
    }
    if (!coarse) return std::nullopt;
    return *coarse + fine.value_or(0) / 1000.0;
  }
}

std::optional<double> flp_tempo_from_bytes(QByteArrayView bytes) {
  QByteArray copy = bytes.toByteArray();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return flp_tempo(buffer);
}

std::optional<double> read_flp_tempo(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  return flp_tempo(file);
}

}  // namespace tracknook
