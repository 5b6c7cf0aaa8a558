// Feeds a QXmlStreamReader from a Live set's device piece by piece, inflating gzip on the way, so
// that no set is ever held whole in memory.
#pragma once

#include <zlib.h>

#include <QByteArray>
#include <QIODevice>
#include <QXmlStreamReader>
#include <array>
#include <cstdint>

#include "audio/project_files/project_file_error.h"

namespace tracknook {

inline constexpr qint64 XML_FEED_CHUNK_SIZE = 64 * 1024;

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
    // The trailer's checksum is not computed: it costs a sixth of a read, and a damaged stream
    // still fails to inflate or to parse.
    if (_gzip) inflateValidate(&_stream, 0);
  }
  ~XmlFeed() {
    if (_gzip) inflateEnd(&_stream);
  }
  XmlFeed(const XmlFeed&) = delete;
  XmlFeed& operator=(const XmlFeed&) = delete;

  // Hands the reader its next piece; false when the set has no more.
  bool feed(QXmlStreamReader& xml) {
    QByteArray piece;
    if (!next(piece)) return false;
    xml.addData(piece);
    return true;
  }

  // The next piece of XML; false when the set has no more.
  bool next(QByteArray& piece) {
    piece.clear();
    if (!_gzip) {
      piece = _device.read(XML_FEED_CHUNK_SIZE);
      if (piece.isEmpty()) return false;
    }
    while (piece.isEmpty()) {
      if (_finished) return false;
      if (_stream.avail_in == 0) {
        _input = _device.read(XML_FEED_CHUNK_SIZE);
        if (_input.isEmpty()) throw ProjectFileError("truncated gzip data");
        _stream.next_in = reinterpret_cast<Bytef*>(_input.data());
        _stream.avail_in = static_cast<uInt>(_input.size());
      }
      piece = _inflate_some();
    }
    _xml_bytes += piece.size();
    if (_xml_bytes > _max_xml_bytes) throw ProjectFileError("set too large");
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
  std::array<char, XML_FEED_CHUNK_SIZE> _output{};
  std::int64_t _xml_bytes = 0;
};

}  // namespace tracknook
