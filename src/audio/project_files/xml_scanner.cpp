/*
 * Streams an XML document through XmlScanner in pieces. feed appends each piece to a buffer, and
 * _scan hands the text between tags to the handler and passes each '<' to _tag. _tag reports start
 * and end elements, skips declarations, comments and processing instructions, and returns false so
 * a cut-off token stays in the buffer for the next feed. Open element names are kept as offsets
 * into one string, so end tags are matched without a string per element. Attributes are handed out
 * as an unparsed span that XmlAttributes::raw takes apart on request. Call finish after the last
 * feed.
 */
#include "audio/project_files/xml_scanner.h"

#include <cstring>

#include "audio/project_files/project_file_error.h"

namespace tracknook {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// '=' also ends a name, so a key written as a="1" ends without a space.
bool ends_name(char c) {
  return is_space(c) || c == '/' || c == '>' || c == '=';
}

void append_code_point(QString& out, char32_t code) {
  // Zero, values past the Unicode range and surrogate halves are no characters, so a reference
  // such as &#xD800; or &#0; becomes U+FFFD instead of an invalid string.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    out += QChar::ReplacementCharacter;
    return;
  }
  const char32_t one[1] = {code};
  out += QString::fromUcs4(one, 1);
}

}  // namespace

// Scans the region from its start on every call and returns the first attribute with this name, so
// a later duplicate is never seen and attributes after the match are not checked. Example: asked
// for b in ` a="1" b = 'x'`, it steps over a's value and returns x.
std::optional<std::string_view> XmlAttributes::raw(std::string_view name) const {
  const std::string_view rest = region;
  std::size_t i = 0;
  for (;;) {
    while (i < rest.size() && is_space(rest[i]))
      ++i;
    if (i >= rest.size()) return std::nullopt;
    const std::size_t key_start = i;
    while (i < rest.size() && !ends_name(rest[i]))
      ++i;
    const std::string_view key = rest.substr(key_start, i - key_start);
    while (i < rest.size() && is_space(rest[i]))
      ++i;
    if (key.empty() || i >= rest.size() || rest[i] != '=')
      throw ProjectFileError("malformed attribute");
    ++i;
    while (i < rest.size() && is_space(rest[i]))
      ++i;
    const char quote = i < rest.size() ? rest[i] : '\0';
    if (quote != '"' && quote != '\'') throw ProjectFileError("malformed attribute");
    const std::size_t value_end = rest.find(quote, i + 1);
    if (value_end == std::string_view::npos) throw ProjectFileError("malformed attribute");
    const std::string_view value = rest.substr(i + 1, value_end - i - 1);
    // _tag steps over quoted values whole, so a '<' inside a value is caught only here, when the
    // attribute is read.
    if (value.find('<') != std::string_view::npos) throw ProjectFileError("malformed attribute");
    if (key == name) return value;
    i = value_end + 1;
  }
}

QString XmlAttributes::text(std::string_view name) const {
  const auto value = raw(name);
  return value ? decode_xml_text(*value) : QString();
}

// Without any '&' the bytes are decoded as UTF-8 in one step. Otherwise each reference is
// replaced, and the bytes between references are decoded piece by piece.
QString decode_xml_text(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos)
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
  QString out;
  std::size_t start = 0;
  for (std::size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', start)) {
    out += QString::fromUtf8(raw.data() + start, static_cast<qsizetype>(amp - start));
    const std::size_t semi = raw.find(';', amp);
    // A ';' more than 12 bytes on, or none at all, ends no reference handled here. The '&' is
    // copied alone and the search resumes right after it. This also bounds how many digits a
    // numeric reference can have.
    if (semi == std::string_view::npos || semi - amp > 12) {
      out += u'&';
      start = amp + 1;
      continue;
    }
    const std::string_view entity = raw.substr(amp + 1, semi - amp - 1);
    if (entity == "amp")
      out += u'&';
    else if (entity == "lt")
      out += u'<';
    else if (entity == "gt")
      out += u'>';
    else if (entity == "quot")
      out += u'"';
    else if (entity == "apos")
      out += u'\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      char32_t code = 0;
      // At least one digit must follow '#' or '#x', so "&#x;" is kept as written.
      bool ok = entity.size() > (hex ? 2u : 1u);
      for (std::size_t i = hex ? 2 : 1; i < entity.size() && ok; ++i) {
        const char c = entity[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // The bound is tested before each multiply, so code never overflows char32_t. "&#x110000;"
        // ends with ok still true and becomes U+FFFD in append_code_point, while one more digit
        // fails the test and the reference is kept as written.
        ok = digit >= 0 && code <= 0x10FFFF;
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(std::max(digit, 0));
      }
      if (ok)
        append_code_point(out, code);
      else
        out += QString::fromUtf8(raw.data() + amp, static_cast<qsizetype>(semi - amp + 1));
    } else {
      out += QString::fromUtf8(raw.data() + amp, static_cast<qsizetype>(semi - amp + 1));
    }
    start = semi + 1;
  }
  out += QString::fromUtf8(raw.data() + start, static_cast<qsizetype>(raw.size() - start));
  return out;
}

void XmlScanner::feed(std::string_view piece) {
  // Only the unscanned tail is kept between calls: the consumed prefix is erased before the new
  // piece is appended.
  if (_pos > 0) {
    _buffer.erase(0, _pos);
    _pos = 0;
  }
  _buffer.append(piece);
  _scan();
  // Everything before _pos has been reported, so what remains is one token (tag, comment or CDATA)
  // still waiting for its end. Limiting it to MAX_TAG bounds the buffer when its terminator never
  // comes.
  if (_buffer.size() - _pos > MAX_TAG) throw ProjectFileError("tag too long");
}

void XmlScanner::finish() {
  if (!_root_seen) throw ProjectFileError("no XML document");
  if (!_root_closed) throw ProjectFileError("truncated set");
}

void XmlScanner::_scan() {
  const char* data = _buffer.data();
  const std::size_t size = _buffer.size();
  while (_pos < size) {
    const void* found = std::memchr(data + _pos, '<', size - _pos);
    const std::size_t open =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
    if (open > _pos) {
      // Text outside any element, such as whitespace around the root, is dropped rather than
      // reported.
      if (!_name_starts.empty()) _handler.text(std::string_view(data + _pos, open - _pos));
      _pos = open;
    }
    // When _tag finds its token not yet whole, _pos stays on the '<' so the next feed retries it.
    if (open >= size || !_tag(open)) return;
  }
}

// The tag that starts at `open`; false when it is not whole yet.
bool XmlScanner::_tag(std::size_t open) {
  const std::string_view rest(_buffer.data() + open, _buffer.size() - open);
  if (rest.size() < 2) return false;
  const auto skip_to = [&](std::string_view terminator) {
    const std::size_t end = rest.find(terminator, 1);
    if (end == std::string_view::npos) return false;
    _pos = open + end + terminator.size();
    return true;
  };
  // Processing instructions, the XML declaration included, are skipped whole.
  if (rest[1] == '?') return skip_to("?>");
  if (rest[1] == '!') {
    // Nine bytes are enough to tell "<!--" from "<![CDATA["; fewer wait for more input.
    if (rest.size() < 9) return false;
    if (rest.substr(0, 4) == "<!--") return skip_to("-->");
    if (rest.substr(0, 9) == "<![CDATA[") {
      const std::size_t end = rest.find("]]>", 9);
      if (end == std::string_view::npos) return false;
      // CDATA is accepted only inside an element, where it reaches the handler as text.
      if (_name_starts.empty()) throw ProjectFileError("text outside the document");
      _handler.text(rest.substr(9, end - 9));
      _pos = open + end + 3;
      return true;
    }
    // A document type may declare entities that expand without bound: no set has one.
    throw ProjectFileError("unexpected declaration in the set");
  }
  // Comments and processing instructions are still allowed after the root closes; no tag is.
  if (_root_closed) throw ProjectFileError("content after the document's end");

  if (rest[1] == '/') {
    const std::size_t close = rest.find('>');
    if (close == std::string_view::npos) return false;
    std::string_view name = rest.substr(2, close - 2);
    while (!name.empty() && is_space(name.back()))
      name.remove_suffix(1);
    // The end tag must name the innermost open element, compared with that element's slice of
    // _names. Trailing spaces are allowed; leading ones make a mismatch.
    if (_name_starts.empty() || std::string_view(_names).substr(_name_starts.back()) != name)
      throw ProjectFileError("mismatched end tag");
    // Cutting the name's bytes and dropping its offset pops the element from the stack.
    _names.resize(_name_starts.back());
    _name_starts.pop_back();
    _pos = open + close + 1;
    _handler.end();
    if (_name_starts.empty()) _root_closed = true;
    return true;
  }

  // A start tag: its name, then attributes up to ">" or "/>".
  std::size_t i = 1;
  while (i < rest.size() && !ends_name(rest[i]))
    ++i;
  // A name running to the buffer's end may be cut off, so wait for more input.
  if (i >= rest.size()) return false;
  const std::string_view name = rest.substr(1, i - 1);
  if (name.empty()) throw ProjectFileError("malformed tag");
  // The tag ends at the first ">" outside quoted values; its attributes are read when asked for.
  const std::size_t region_start = i;
  // Quoted values are stepped over whole, so a '>' inside one does not end the tag. An unquoted
  // '<' makes the tag malformed, and an unclosed quote waits for more input.
  for (;;) {
    while (i < rest.size() && rest[i] != '>' && rest[i] != '"' && rest[i] != '\'' && rest[i] != '<')
      ++i;
    if (i >= rest.size()) return false;
    if (rest[i] == '>') break;
    if (rest[i] == '<') throw ProjectFileError("malformed tag");
    const std::size_t value_end = rest.find(rest[i], i + 1);
    if (value_end == std::string_view::npos) return false;
    i = value_end + 1;
  }
  // Example: for "<a x='1'/>" the region is " x='1'" without the '/'. For "<a>", i equals
  // region_start and the region is empty.
  const bool empty_element = i > region_start && rest[i - 1] == '/';
  _attributes.region = rest.substr(region_start, i - region_start - (empty_element ? 1 : 0));
  ++i;
  // A second start tag at the top level would be a second root.
  if (_name_starts.empty() && _root_seen)
    throw ProjectFileError("content after the document's end");
  _root_seen = true;
  _pos = open + i;
  _name_starts.push_back(static_cast<std::uint32_t>(_names.size()));
  _names.append(name);
  // The attributes view into _buffer, which the next feed erases and refills, so a handler must
  // copy whatever it keeps.
  _handler.start(name, _attributes);
  // An empty element gets start and end at once, so handlers see it just as they would <a></a>.
  if (empty_element) {
    _names.resize(_name_starts.back());
    _name_starts.pop_back();
    _handler.end();
    if (_name_starts.empty()) _root_closed = true;
  }
  return true;
}

}  // namespace tracknook
