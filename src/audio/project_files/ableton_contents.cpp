/*
 * Reads what an Ableton set holds in a single streaming pass. XmlFeed hands over pieces of XML,
 * and XmlScanner parses them and calls ContentsReader's start(), end() and text() for each
 * element. The reader keeps a stack of Tag values, one per open element, so each element is judged
 * by its parents. Plugin and sample readings open at their info or FileRef element, gather fields
 * from the children, and are added to the contents when that element closes. The tempo, its
 * automation target, clip ends and varying envelopes are only gathered while scanning; finish()
 * combines them once the document has ended.
 */
#include "audio/project_files/ableton_contents.h"

#include <QBuffer>
#include <QFile>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <vector>

#include "audio/project_files/ableton_xml_feed.h"
#include "audio/project_files/project_file_error.h"
#include "audio/project_files/stated_notation.h"
#include "audio/project_files/xml_scanner.h"

namespace tracknook {
namespace {

// The elements the reader acts on; every other element is `other`.
enum class Tag : unsigned char {
  other,
  live_set,
  master_track,
  mixer,
  tempo,
  time_signature,
  manual,
  automation_target,
  plugin_desc,
  vst_info,
  vst3_info,
  au_info,
  plug_name,
  name,
  manufacturer,
  sample_ref,
  file_ref,
  path,
  relative_path,
  relative_path_element,
  data,
  original_file_size,
  search_hint,
  file_size,
  arranger_automation,
  clip,
  current_end,
  automation_envelope,
  envelope_target,
  pointee_id,
  float_event,
};

struct Name {
  std::string_view text;
  Tag tag;
};

// Several spellings share one tag, so MasterTrack and MainTrack, the four vendor names and both
// clip kinds are treated alike.
constexpr Name NAMES[] = {
    {"LiveSet", Tag::live_set},
    {"MasterTrack", Tag::master_track},
    {"MainTrack", Tag::master_track},
    {"Mixer", Tag::mixer},
    {"Tempo", Tag::tempo},
    {"TimeSignature", Tag::time_signature},
    {"Manual", Tag::manual},
    {"AutomationTarget", Tag::automation_target},
    {"PluginDesc", Tag::plugin_desc},
    {"VstPluginInfo", Tag::vst_info},
    {"Vst3PluginInfo", Tag::vst3_info},
    {"AuPluginInfo", Tag::au_info},
    {"PlugName", Tag::plug_name},
    {"Name", Tag::name},
    {"Manufacturer", Tag::manufacturer},
    {"Vendor", Tag::manufacturer},
    {"VendorString", Tag::manufacturer},
    {"ManufacturerName", Tag::manufacturer},
    {"SampleRef", Tag::sample_ref},
    {"FileRef", Tag::file_ref},
    {"Path", Tag::path},
    {"RelativePath", Tag::relative_path},
    {"RelativePathElement", Tag::relative_path_element},
    {"Data", Tag::data},
    {"OriginalFileSize", Tag::original_file_size},
    {"SearchHint", Tag::search_hint},
    {"FileSize", Tag::file_size},
    {"ArrangerAutomation", Tag::arranger_automation},
    {"AudioClip", Tag::clip},
    {"MidiClip", Tag::clip},
    {"CurrentEnd", Tag::current_end},
    {"AutomationEnvelope", Tag::automation_envelope},
    {"EnvelopeTarget", Tag::envelope_target},
    {"PointeeId", Tag::pointee_id},
    {"FloatEvent", Tag::float_event},
};

// Names grouped by length, so that most elements are told apart by their length alone.
constexpr std::size_t LONGEST_NAME = 24;

// The table is built once, on the first call. LONGEST_NAME must be at least the longest entry's
// length (19, RelativePathElement), or the indexing would overrun. Longer names are `other`
// without a look-up.
Tag tag_of(std::string_view name) {
  static const auto by_length = [] {
    std::array<std::vector<Name>, LONGEST_NAME + 1> table;
    for (const Name& entry : NAMES)
      table[entry.text.size()].push_back(entry);
    return table;
  }();
  if (name.size() > LONGEST_NAME) return Tag::other;
  for (const Name& entry : by_length[name.size()])
    if (entry.text == name) return entry.tag;
  return Tag::other;
}

// Deeper sets than this are no set Live wrote; the limit keeps the stack bounded.
constexpr std::size_t MAX_DEPTH = 512;

// A plugin or file reference being read; its fields come from its direct children.
struct PluginReading {
  std::size_t depth = 0;  // of the *PluginInfo element
  QString format;
  QString name;
  QString vendor;
};

// Fields come from the FileRef's children and, for RelativePathElement and SearchHint/FileSize,
// its grandchildren; stored_path() chooses among them.
struct FileReading {
  std::size_t depth = 0;  // of the FileRef element
  QString path;
  QString relative_path;
  QStringList relative_elements;
  QString name;
  QString data;
  std::optional<qint64> size;
};

// For example, FloatEvent values 120, 120 leave varies false, while 120, 121 set it. Only a
// varying envelope with a target marks that target automated.
struct EnvelopeReading {
  std::optional<qint64> target;
  std::optional<double> first_value;
  bool varies = false;
};

QString value_of(const XmlAttributes& attributes) {
  return attributes.text("Value");
}

// The whole attribute must be a finite number: "120.5" gives 120.5, while "120.5x", "inf" or an
// empty value give none. std::from_chars ignores the locale.
std::optional<double> number_value(const XmlAttributes& attributes) {
  const auto raw = attributes.raw("Value");
  if (!raw) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
  if (error != std::errc() || end != raw->data() + raw->size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The same whole-text rule applies, and a value beyond qint64's range fails the parse and gives
// none.
std::optional<qint64> integer_value(const XmlAttributes& attributes, std::string_view name) {
  const auto raw = attributes.raw(name);
  if (!raw) return std::nullopt;
  qint64 value = 0;
  const auto [end, error] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
  if (error != std::errc() || end != raw->data() + raw->size()) return std::nullopt;
  return value;
}

// Windows sets keep a file's absolute path in Data as hex-encoded UTF-16; macOS sets keep an
// alias record there, which is no path and is passed over.
QString path_from_data(const QString& hex) {
  QByteArray compact;
  compact.reserve(hex.size());
  for (const QChar c : hex)
    if (!c.isSpace()) compact.append(static_cast<char>(c.unicode() < 128 ? c.unicode() : '?'));
  const QByteArray bytes = QByteArray::fromHex(compact);
  // For example, 16 hex digits give 8 bytes, or four UTF-16 units. Fewer than 4 bytes, an odd byte
  // count, or any skipped digit (the byte count times two then differs from the character count)
  // give no path.
  if (bytes.size() < 4 || bytes.size() % 2 != 0 || bytes.size() * 2 != compact.size()) return {};
  QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  // Trailing NULs are dropped. Any other unprintable character, or text with no slash or
  // backslash, means no path.
  while (text.endsWith(QChar(0)))
    text.chop(1);
  for (const QChar c : text)
    if (!c.isPrint()) return {};
  if (!text.contains(u'\\') && !text.contains(u'/')) return {};
  return text;
}

// The order of preference is Path, then a path decoded from Data, then RelativePath's value, then
// the RelativePathElement directories joined with Name. For example, Samples, Imported and
// kick.wav give Samples/Imported/kick.wav. The result is empty when none is there.
QString stored_path(const FileReading& file) {
  if (!file.path.isEmpty()) return file.path;
  if (QString decoded = path_from_data(file.data); !decoded.isEmpty()) return decoded;
  if (!file.relative_path.isEmpty()) return file.relative_path;
  QStringList parts = file.relative_elements;
  if (!file.name.isEmpty()) parts << file.name;
  return parts.join(u'/');
}

class ContentsReader : public XmlHandler {
 public:
  void start(std::string_view element, const XmlAttributes& attributes) override {
    // Kept for the helpers below, which read the current element's attributes.
    _attributes = &attributes;
    if (_tags.empty()) {
      if (element != "Ableton") throw ProjectFileError("not an Ableton set");
      _root_attributes();
    }
    // Checked before the push, so the stack never exceeds MAX_DEPTH.
    if (_tags.size() >= MAX_DEPTH) throw ProjectFileError("set nested too deeply");
    const Tag tag = tag_of(element);
    // This is the new element's index in _tags: 0 for the root, 2 for a direct child of LiveSet.
    const std::size_t depth = _tags.size();
    _tags.push_back(tag);
    if (tag == Tag::other) return;
    const Tag parent = depth > 0 ? _tags[depth - 1] : Tag::other;

    // Only the first main track directly under LiveSet is read; _master_seen keeps later ones out.
    if (tag == Tag::master_track && depth == 2 && parent == Tag::live_set && !_master_seen)
      _in_master = true;
    // A counter rather than a flag, so nested ArrangerAutomation elements close correctly.
    if (tag == Tag::arranger_automation) ++_arranger_depth;

    // These run for every known tag while a reading is open, and each acts only on its own
    // children and grandchildren.
    if (_in_master) _master_start(tag, depth);
    if (_plugin) _plugin_child(tag, depth);
    if (_file) _file_child(tag, depth);

    switch (tag) {
      case Tag::vst_info:
      case Tag::vst3_info:
      case Tag::au_info:
        // Only an info element directly under PluginDesc opens a reading, and not while one is
        // already open.
        if (parent == Tag::plugin_desc && !_plugin) {
          _plugin.emplace();
          _plugin->depth = depth;
          _plugin->format = tag == Tag::vst_info    ? QStringLiteral("VST")
                            : tag == Tag::vst3_info ? QStringLiteral("VST3")
                                                    : QStringLiteral("AU");
        }
        break;
      case Tag::file_ref:
        if (parent == Tag::sample_ref && !_file) {
          _file.emplace();
          _file->depth = depth;
        }
        break;
      case Tag::current_end:
        // Only clip ends inside arrangement automation count, and the length is the largest of
        // them in [0, 1e9). For example, ends 16 and 64.5 give 64.5 beats.
        if (parent == Tag::clip && _arranger_depth > 0)
          if (const auto end = number_value(*_attributes); end && *end >= 0 && *end < 1e9)
            _length_beats = std::max(_length_beats.value_or(0.0), *end);
        break;
      case Tag::automation_envelope:
        _envelope = EnvelopeReading{};
        break;
      case Tag::pointee_id:
        // The target is taken only from a PointeeId directly inside EnvelopeTarget.
        if (_envelope && parent == Tag::envelope_target)
          _envelope->target = integer_value(*_attributes, "Value");
        break;
      case Tag::float_event:
        if (_envelope)
          if (const auto value = number_value(*_attributes)) {
            if (_envelope->first_value && *_envelope->first_value != *value)
              _envelope->varies = true;
            if (!_envelope->first_value) _envelope->first_value = value;
          }
        break;
      default:
        break;
    }
  }

  void end() override {
    if (_tags.empty()) return;
    // This is the closing element's index, the same value start() gave it, so it can be matched
    // against a reading's depth.
    const std::size_t depth = _tags.size() - 1;
    const Tag tag = _tags.back();
    _tags.pop_back();
    switch (tag) {
      case Tag::master_track:
        if (_in_master && depth == 2) {
          _in_master = false;
          _master_seen = true;
        }
        break;
      case Tag::arranger_automation:
        --_arranger_depth;
        break;
      case Tag::vst_info:
      case Tag::vst3_info:
      case Tag::au_info:
        // The depth check keeps a nested element of the same kind from closing the reading. The
        // name and vendor may still be empty.
        if (_plugin && _plugin->depth == depth) {
          _contents.add_plugin(_plugin->name, _plugin->vendor, _plugin->format);
          _plugin.reset();
        }
        break;
      case Tag::file_ref:
        if (_file && _file->depth == depth) {
          _contents.add_sample(stored_path(*_file), _file->size);
          _file.reset();
        }
        break;
      case Tag::automation_envelope:
        // A flat envelope, or one without a readable target, does not count as automation.
        if (_envelope && _envelope->varies && _envelope->target)
          _automated_targets.insert(*_envelope->target);
        _envelope.reset();
        break;
      default:
        break;
    }
  }

  void text(std::string_view raw) override {
    // Only text inside a Data element that is a direct child of the open FileRef is taken. Pieces
    // are appended while the text is under four times MAX_CONTENTS_TEXT, so it can pass that by
    // one piece at most.
    if (_file && _tags.size() == _file->depth + 2 && _tags.back() == Tag::data &&
        _file->data.size() < MAX_CONTENTS_TEXT * 4)
      _file->data += QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
  }

  ProjectContents finish() {
    // A tempo no DAW can play is left out rather than costing the set's other contents.
    if (_tempo && (*_tempo < MIN_STATED_BPM || *_tempo > MAX_STATED_BPM)) _tempo.reset();
    if (_tempo) {
      _contents.tempo = _tempo;
      // The tempo counts as automated when its AutomationTarget Id equals the PointeeId of an
      // envelope whose values varied.
      _contents.tempo_automated = _tempo_target && _automated_targets.contains(*_tempo_target);
    }
    if (_length_beats) {
      _contents.length_beats = _length_beats;
      // Beats times 60 over BPM: 64 beats at 128 BPM give 30 seconds.
      if (_tempo) _contents.length_seconds = *_length_beats * 60.0 / *_tempo;
    }
    return std::move(_contents);
  }

 private:
  void _root_attributes() {
    // Creator is preferred; without it, the MinorVersion gets a program-name prefix, and the
    // result is cut to 256 characters.
    QString creator = _attributes->text("Creator").trimmed();
    if (creator.isEmpty()) {
      const QString minor = _attributes->text("MinorVersion");
      if (!minor.isEmpty()) creator = QStringLiteral("Ableton Live ") + minor;
    }
    _contents.version = creator.left(256);
  }

  // Mixer/Tempo/Manual, Mixer/Tempo/AutomationTarget and Mixer/TimeSignature/Manual of the main
  // track.
  void _master_start(Tag tag, std::size_t depth) {
    // The grandparent must be Mixer, and depth is at least 2 so _tags[depth - 2] exists.
    if (depth < 2 || _tags[depth - 2] != Tag::mixer) return;
    const Tag parent = _tags[depth - 1];
    // Only the first Manual tempo is taken, and one that is not a number fails the whole set,
    // whereas an unreadable time signature is just left out.
    if (parent == Tag::tempo && tag == Tag::manual && !_tempo) {
      _tempo = number_value(*_attributes);
      if (!_tempo) throw ProjectFileError("tempo is not a number");
    } else if (parent == Tag::tempo && tag == Tag::automation_target) {
      // This is matched against the envelopes' PointeeId in finish(), and a later AutomationTarget
      // replaces an earlier one.
      _tempo_target = integer_value(*_attributes, "Id");
    } else if (parent == Tag::time_signature && tag == Tag::manual && !_contents.time_signature) {
      if (const auto value = number_value(*_attributes))
        _contents.time_signature = ableton_time_signature(static_cast<int>(*value));
    }
  }

  void _plugin_child(Tag tag, std::size_t depth) {
    // Only direct children of the info element count; PlugName and Name both set the name, and the
    // later one wins.
    if (depth != _plugin->depth + 1) return;
    if (tag == Tag::plug_name || tag == Tag::name)
      _plugin->name = value_of(*_attributes);
    else if (tag == Tag::manufacturer)
      _plugin->vendor = value_of(*_attributes);
  }

  void _file_child(Tag tag, std::size_t depth) {
    if (depth == _file->depth + 1) {
      switch (tag) {
        case Tag::path:
          _file->path = value_of(*_attributes);
          break;
        case Tag::relative_path:
          _file->relative_path = value_of(*_attributes);
          break;
        case Tag::name:
          _file->name = value_of(*_attributes);
          break;
        case Tag::original_file_size:
          // OriginalFileSize replaces a size from SearchHint, whichever comes first.
          _file->size = integer_value(*_attributes, "Value");
          break;
        default:
          break;
      }
    } else if (depth == _file->depth + 2) {
      // For grandchildren, the directory names under RelativePath are kept, up to 256.
      // SearchHint's FileSize is taken only when no size is known yet.
      const Tag parent = _tags[depth - 1];
      if (parent == Tag::relative_path && tag == Tag::relative_path_element &&
          _file->relative_elements.size() < 256)
        _file->relative_elements << _attributes->text("Dir");
      else if (parent == Tag::search_hint && tag == Tag::file_size && !_file->size)
        _file->size = integer_value(*_attributes, "Value");
    }
  }

  const XmlAttributes* _attributes = nullptr;
  std::vector<Tag> _tags;
  ProjectContents _contents;
  bool _in_master = false;
  bool _master_seen = false;
  int _arranger_depth = 0;
  std::optional<double> _tempo;
  std::optional<qint64> _tempo_target;
  std::optional<double> _length_beats;
  std::optional<PluginReading> _plugin;
  std::optional<FileReading> _file;
  std::optional<EnvelopeReading> _envelope;
  std::set<qint64> _automated_targets;
};

}  // namespace

// For example, 201 gives exponent 2 and numerator 201 % 99 + 1 = 4, so 4/4, and 0 gives 1/1. An
// exponent above 6 would mean a denominator over 64.
std::optional<TimeSignature> ableton_time_signature(int value) {
  if (value < 0) return std::nullopt;
  const int exponent = value / 99;
  const int numerator = value % 99 + 1;
  if (exponent > 6) return std::nullopt;
  return TimeSignature{numerator, 1 << exponent};
}

ProjectContents ableton_contents(QIODevice& device, std::int64_t max_xml_bytes) {
  XmlFeed feed(device, max_xml_bytes);
  ContentsReader reader;
  XmlScanner scanner(reader);
  QByteArray piece;
  while (feed.next(piece))
    scanner.feed(std::string_view(piece.constData(), static_cast<std::size_t>(piece.size())));
  // The scanner ends the document before reader.finish() combines what was gathered, so an
  // envelope that comes after the tempo still counts.
  scanner.finish();
  return reader.finish();
}

ProjectContents ableton_contents_from_bytes(QByteArrayView bytes) {
  // The bytes are copied into a QByteArray for QBuffer to read, and the default XML limit applies.
  QByteArray copy = bytes.toByteArray();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return ableton_contents(buffer);
}

ProjectContents read_ableton_contents(const QString& path) {
  QFile file(path);
  // A file that cannot be opened is reported as a ProjectFileError carrying the file's error text.
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  return ableton_contents(file);
}

}  // namespace tracknook
