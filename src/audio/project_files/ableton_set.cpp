#include "audio/project_files/ableton_set.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <array>

#include "audio/project_files/project_file_error.h"

namespace tracknook {
namespace {

constexpr qint64 CHUNK_SIZE = 64 * 1024;

// Feeds the XML reader from the device, inflating gzip on the way, and counts the XML bytes.
class XmlFeed {
 public:
  XmlFeed(QIODevice& device, std::int64_t max_xml_bytes)
      : _device(device), _max_xml_bytes(max_xml_bytes) {
    const QByteArray magic = device.peek(2);
    _gzip = magic.size() == 2 && static_cast<unsigned char>(magic[0]) == 0x1f &&
            static_cast<unsigned char>(magic[1]) == 0x8b;
    // 16 + MAX_WBITS: a gzip wrapper, not a raw zlib stream.
    if (_gzip && inflateInit2(&_stream, 16 + MAX_WBITS) != Z_OK)
      throw ProjectFileError("cannot start decompression");
  }
  ~XmlFeed() {
    if (_gzip) inflateEnd(&_stream);
  }
  XmlFeed(const XmlFeed&) = delete;
  XmlFeed& operator=(const XmlFeed&) = delete;

  // Hands the reader its next piece; false when the set has no more.
  bool feed(QXmlStreamReader& xml) {
    QByteArray piece;
    if (!_gzip) {
      piece = _device.read(CHUNK_SIZE);
      if (piece.isEmpty()) return false;
    }
    while (piece.isEmpty()) {
      if (_finished) return false;
      if (_stream.avail_in == 0) {
        _input = _device.read(CHUNK_SIZE);
        if (_input.isEmpty()) throw ProjectFileError("truncated gzip data");
        _stream.next_in = reinterpret_cast<Bytef*>(_input.data());
        _stream.avail_in = static_cast<uInt>(_input.size());
      }
      piece = _inflate_some();
    }
    _xml_bytes += piece.size();
    if (_xml_bytes > _max_xml_bytes) throw ProjectFileError("set too large");
    xml.addData(piece);
    return true;
  }

 private:
  QByteArray _inflate_some() {
    _stream.next_out = reinterpret_cast<Bytef*>(_output.data());
    _stream.avail_out = static_cast<uInt>(_output.size());
    const int status = inflate(&_stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END)
      _finished = true;
    else if (status != Z_OK && status != Z_BUF_ERROR)
      throw ProjectFileError(_stream.msg ? _stream.msg : "corrupt gzip data");
    return QByteArray(_output.data(), static_cast<qsizetype>(_output.size() - _stream.avail_out));
  }

  QIODevice& _device;
  const std::int64_t _max_xml_bytes;
  bool _gzip = false;
  bool _finished = false;
  z_stream _stream{};
  QByteArray _input;
  std::array<char, CHUNK_SIZE> _output{};
  std::int64_t _xml_bytes = 0;
};

bool is_master_track(QStringView name) {
  return name == QLatin1String("MasterTrack") || name == QLatin1String("MainTrack");
}

// Where the reader stands: how deep it is, and the names of the open elements that can lead to
// the master track's tempo (deeper elements are counted, never named).
struct Position {
  std::array<QString, 8> names;
  int depth = 0;

  void enter(QStringView name) {
    // Below the third level only the master track's elements are worth a name.
    if (depth < 3 || (depth < static_cast<int>(names.size()) && is_master_track(names[2])))
      names[depth] = name.toString();
    ++depth;
  }
  // True when the open elements are Ableton/LiveSet/<master>/DeviceChain.../Mixer/Tempo/Manual.
  bool at_tempo_value() const {
    if (depth < 7 || depth > static_cast<int>(names.size())) return false;
    if (names[1] != QLatin1String("LiveSet") || !is_master_track(names[2])) return false;
    if (names[depth - 1] != QLatin1String("Manual") || names[depth - 2] != QLatin1String("Tempo") ||
        names[depth - 3] != QLatin1String("Mixer"))
      return false;
    for (int i = 3; i < depth - 3; ++i)
      if (names[i] != QLatin1String("DeviceChain")) return false;
    return true;
  }
};

double tempo_value(const QXmlStreamReader& xml) {
  if (!xml.attributes().hasAttribute(QLatin1String("Value")))
    throw ProjectFileError("tempo without a value");
  bool ok = false;
  const double value = QLocale::c().toDouble(xml.attributes().value(QLatin1String("Value")), &ok);
  if (!ok) throw ProjectFileError("tempo is not a number");
  return value;
}

}  // namespace

std::optional<double> ableton_tempo(QIODevice& device, std::int64_t max_xml_bytes) {
  XmlFeed feed(device, max_xml_bytes);
  QXmlStreamReader xml;
  Position position;
  for (;;) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::Invalid) {
      if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        if (feed.feed(xml)) continue;
        throw ProjectFileError("truncated set");
      }
      throw ProjectFileError(xml.errorString().toStdString());
    }
    if (token == QXmlStreamReader::EndDocument) return std::nullopt;
    if (token == QXmlStreamReader::StartElement) {
      const QStringView name = xml.name();
      if (position.depth == 0 && name != QLatin1String("Ableton"))
        throw ProjectFileError("not an Ableton set");
      position.enter(name);
      if (position.at_tempo_value()) return tempo_value(xml);
    } else if (token == QXmlStreamReader::EndElement) {
      // Only the first master track counts; no other tempo further down the set does.
      if (position.depth == 3 && is_master_track(position.names[2])) return std::nullopt;
      --position.depth;
    }
  }
}

std::optional<double> ableton_tempo_from_bytes(QByteArrayView bytes) {
  QByteArray copy = bytes.toByteArray();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return ableton_tempo(buffer);
}

std::optional<double> read_ableton_tempo(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  return ableton_tempo(file);
}

}  // namespace tracknook
