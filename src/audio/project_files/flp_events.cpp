/*
 * Checks an FL Studio file's header, finds its data chunk, then decodes one little-endian event
 * per call to next. Every read and skip goes through _require, which checks the length against
 * what is left of the file. next also checks block lengths against _end, the data chunk's end, so
 * a cut or overlong length throws ProjectFileError instead of reading past either.
 */
#include "audio/project_files/flp_events.h"

#include "audio/project_files/project_file_error.h"

namespace tracknook {
namespace {

constexpr std::uint32_t MIN_HEADER_SIZE = 6;  // format, channel count, pulses per quarter
constexpr std::uint32_t MAX_HEADER_SIZE = 1024;
constexpr int PROJECT_FORMAT = 0;

}  // namespace

FlpEventReader::FlpEventReader(QIODevice& device) : _device(device) {
  if (_take(4) != "FLhd") throw ProjectFileError("not an FL Studio project");
  const std::uint32_t size = _number(4);
  if (size < MIN_HEADER_SIZE || size > MAX_HEADER_SIZE) throw ProjectFileError("malformed header");
  // The format is the header's first 16 bits, read as signed. Since those 2 bytes are already
  // read, only size - 2 header bytes remain to skip.
  if (static_cast<std::int16_t>(_number(2)) != PROJECT_FORMAT)
    throw ProjectFileError("not an FL Studio project");
  _skip(size - 2);
  for (;;) {
    if (_device.atEnd()) throw ProjectFileError("no data chunk");
    const QByteArray id = _take(4);
    const std::uint32_t chunk_size = _number(4);
    if (id != "FLdt") {
      _skip(chunk_size);
      continue;
    }
    // This is checked before _end is set, so _end never lies past the end of the file.
    _require(chunk_size);
    _end = _device.pos() + chunk_size;
    return;
  }
}

bool FlpEventReader::next(FlpEvent& event, bool (*wants_data)(int id)) {
  if (_device.pos() >= _end) return false;
  event.id = static_cast<int>(_number(1));
  event.value = 0;
  event.data.clear();
  if (event.id < FLP_FIRST_WORD_EVENT) {
    event.value = _number(1);
  } else if (event.id < FLP_FIRST_DWORD_EVENT) {
    event.value = _number(2);
  } else if (event.id < FLP_FIRST_BLOCK_EVENT) {
    event.value = _number(4);
  } else {
    const qint64 length = _block_length();
    if (_device.pos() + length > _end)
      throw ProjectFileError("event runs past the end of the data chunk");
    if (wants_data && wants_data(event.id))
      event.data = _take(length);
    else
      _skip(length);
  }
  // Byte, word and 32-bit values are not checked against _end before they are read, so an event
  // that straddles the chunk's end is caught here.
  if (_device.pos() > _end) throw ProjectFileError("event runs past the end of the data chunk");
  return true;
}

QByteArray FlpEventReader::_take(qint64 size) {
  _require(size);
  const QByteArray bytes = _device.read(size);
  if (bytes.size() != size) throw ProjectFileError("truncated file");
  return bytes;
}

std::uint32_t FlpEventReader::_number(int size) {
  const QByteArray bytes = _take(size);
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i)
    value |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

void FlpEventReader::_skip(qint64 size) {
  _require(size);
  if (_device.skip(size) != size) throw ProjectFileError("truncated file");
}

void FlpEventReader::_require(qint64 size) const {
  if (size < 0 || size > _device.size() - _device.pos())
    throw ProjectFileError("length runs past the end of the file");
}

// 7 bits a byte, lowest first.
std::uint32_t FlpEventReader::_block_length() {
  std::uint32_t length = 0;
  // At most five bytes, at shifts 0 to 28. The bytes 0x96 0x01 give 0x16 plus 1 << 7, which is
  // 150. A fifth byte with its high bit set throws.
  for (int shift = 0; shift < 32; shift += 7) {
    const std::uint32_t byte = _number(1);
    length |= (byte & 0x7F) << shift;
    if (!(byte & 0x80)) return length;
  }
  throw ProjectFileError("malformed event length");
}

}  // namespace tracknook
