// The event stream of an FL Studio project. The file is a header chunk ("FLhd") and a data chunk
// ("FLdt") holding a stream of events: an id byte, then a byte (ids 0-63), a 16-bit word
// (64-127), a 32-bit word (128-191) or a length-prefixed block (192-255), little-endian.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstdint>

namespace tracknook {

inline constexpr int FLP_FIRST_WORD_EVENT = 64;
inline constexpr int FLP_FIRST_DWORD_EVENT = 128;
inline constexpr int FLP_FIRST_BLOCK_EVENT = 192;

struct FlpEvent {
  int id = 0;
  std::uint32_t value = 0;  // of a byte, word or 32-bit event
  QByteArray data;          // of a block event whose data was asked for
};

// Reads the events of the data chunk one by one, every length checked against what is left of
// its chunk and of the file; throws ProjectFileError for a file that is no project or is cut.
class FlpEventReader {
 public:
  // Reads the header and finds the data chunk (chunks before it are passed over).
  explicit FlpEventReader(QIODevice& device);

  // The next event; false after the last. A block's data is read only when `wants_data(id)`
  // says so, and passed over otherwise.
  bool next(FlpEvent& event, bool (*wants_data)(int id) = nullptr);

 private:
  QByteArray _take(qint64 size);
  std::uint32_t _number(int size);
  void _skip(qint64 size);
  void _require(qint64 size) const;
  std::uint32_t _block_length();

  QIODevice& _device;
  qint64 _end = 0;
};

}  // namespace tracknook
