// A small XML scanner for machine-written documents such as Live sets: it walks the UTF-8 bytes
// piece by piece and reports elements, attributes and text, several times faster than a general
// reader because it builds no strings for what the caller does not ask for. It checks what a
// hostile file could abuse (unclosed or crossed elements, cut tags, a document type with its
// entities) and decodes the five predefined entities and character references; it does not
// validate names or encodings beyond that.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracknook {

// The attributes of one start tag, as a span of the scanner's buffer: valid during the call only.
// They are taken apart only when asked for (most tags of a set are passed over), so a malformed
// attribute throws ProjectFileError from raw() and text().
class XmlAttributes {
 public:
  // The raw value, entities not yet decoded; none when the tag has no such attribute.
  std::optional<std::string_view> raw(std::string_view name) const;
  // The decoded value as text; empty when absent.
  QString text(std::string_view name) const;

  // What stands between the tag's name and its closing ">" or "/>".
  std::string_view region;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const XmlAttributes& attributes) = 0;
  virtual void end() = 0;
  // Text between tags, raw (entities not decoded), possibly in several calls.
  virtual void text(std::string_view raw) = 0;
};

// Decodes &amp; &lt; &gt; &quot; &apos; and &#N; / &#xN; in raw XML text; other references are
// kept as written.
QString decode_xml_text(std::string_view raw);

class XmlScanner {
 public:
  // A start tag longer than this is no tag a DAW wrote.
  static constexpr std::size_t MAX_TAG = 1 << 20;

  explicit XmlScanner(XmlHandler& handler) : _handler(handler) {}

  // Scans the next piece of the document; throws ProjectFileError for malformed XML.
  void feed(std::string_view piece);
  // Throws ProjectFileError unless the document ended with its root element closed.
  void finish();

 private:
  // Scans what is whole in _buffer from _pos; leaves an incomplete token in place.
  void _scan();
  bool _tag(std::size_t open);

  XmlHandler& _handler;
  std::string _buffer;
  std::size_t _pos = 0;
  std::string _names;  // the open elements' names, one after another
  std::vector<std::uint32_t> _name_starts;
  bool _root_seen = false;
  bool _root_closed = false;
  XmlAttributes _attributes;
};

}  // namespace tracknook
