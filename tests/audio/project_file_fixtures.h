// Project files written for the tests and the benchmark: Ableton sets (gzip or plain XML), FL
// Studio event streams and Logic metadata property lists.
#pragma once

#include <plist/plist.h>
#include <zlib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace tracknook::test {

inline QByteArray gzip(const QByteArray& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// A set whose master track (named `master`) states `tempo`; `tracks` goes before it and `after`
// after it, as the tracks and the pre-hear track of a real set do.
inline QByteArray ableton_set(const QByteArray& master = "MasterTrack",
                              const QByteArray& tempo = "120", const QByteArray& tracks = {},
                              const QByteArray& after = {}) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Ableton MajorVersion=\"5\" MinorVersion=\"11.0_433\" Creator=\"Ableton Live 11.3\">\n"
      " <LiveSet>\n  <Tracks>" +
      tracks + "</Tracks>\n";
  xml += "  <" + master + " Id=\"0\"><LomId Value=\"0\"/><DeviceChain><Mixer>";
  xml += "<Volume><Manual Value=\"1\"/></Volume>";
  if (!tempo.isNull())
    xml += "<Tempo><LomId Value=\"0\"/><Manual Value=\"" + tempo + "\"/></Tempo>";
  xml += "</Mixer></DeviceChain></" + master + ">\n" + after + " </LiveSet>\n</Ableton>\n";
  return xml;
}

// An FL Studio project: the header chunk and one data chunk of the events appended.
class FlpWriter {
 public:
  FlpWriter& byte_event(int id, std::uint8_t value) { return _event(id, value, 1); }
  FlpWriter& word_event(int id, std::uint16_t value) { return _event(id, value, 2); }
  FlpWriter& dword_event(int id, std::uint32_t value) { return _event(id, value, 4); }
  FlpWriter& block_event(int id, const QByteArray& data) {
    events.append(static_cast<char>(id));
    auto length = static_cast<std::uint32_t>(data.size());
    do {
      const auto low = static_cast<std::uint8_t>(length & 0x7F);
      length >>= 7;
      events.append(static_cast<char>(length ? (low | 0x80) : low));
    } while (length);
    events.append(data);
    return *this;
  }
  // data_size: what the data chunk claims to hold; the true size when none.
  QByteArray file(std::int16_t format = 0, std::optional<std::uint32_t> data_size = {}) const {
    QByteArray out("FLhd");
    _number(out, 6, 4);
    _number(out, static_cast<std::uint16_t>(format), 2);
    _number(out, 3, 2);   // channels
    _number(out, 96, 2);  // pulses per quarter
    out += "FLdt";
    _number(out, data_size.value_or(static_cast<std::uint32_t>(events.size())), 4);
    return out + events;
  }

  QByteArray events;

 private:
  FlpWriter& _event(int id, std::uint32_t value, int size) {
    events.append(static_cast<char>(id));
    _number(events, value, size);
    return *this;
  }
  static void _number(QByteArray& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
      out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
};

// Serialises and frees `root`.
inline QByteArray plist_bytes(plist_t root, bool binary) {
  char* data = nullptr;
  uint32_t length = 0;
  if (binary)
    plist_to_bin(root, &data, &length);
  else
    plist_to_xml(root, &data, &length);
  QByteArray out(data, static_cast<qsizetype>(length));
  if (binary)
    plist_to_bin_free(data);
  else
    plist_to_xml_free(data);
  plist_free(root);
  return out;
}

// Logic metadata as a real project holds it, with the values given.
inline QByteArray logic_metadata(std::optional<double> bpm, const char* key, const char* mode,
                                 bool binary = true) {
  plist_t dict = plist_new_dict();
  if (bpm) plist_dict_set_item(dict, "BeatsPerMinute", plist_new_real(*bpm));
  if (key) plist_dict_set_item(dict, "SongKey", plist_new_string(key));
  if (mode) plist_dict_set_item(dict, "SongGenderKey", plist_new_string(mode));
  plist_dict_set_item(dict, "SampleRate", plist_new_uint(44100));
  plist_dict_set_item(dict, "NumberOfTracks", plist_new_uint(12));
  return plist_bytes(dict, binary);
}

inline bool write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(path.section('/', 0, -2));
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes `metadata` as alternative `alternative` ("000") of the package.
inline bool write_logic_alternative(const QString& package, const QString& alternative,
                                    const QByteArray& metadata) {
  return write_file(package + "/Alternatives/" + alternative + "/MetaData.plist", metadata);
}

}  // namespace tracknook::test
