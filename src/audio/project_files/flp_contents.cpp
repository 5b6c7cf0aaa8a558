/*
 * Reads an FL Studio project's event stream once through FlpEventReader and fills a
 * ProjectContents. Text events decode as UTF-16 or 8-bit, according to the version event seen so
 * far. Plugin state blocks become plugins only when the internal name seen since the last channel
 * or state names the wrapper. Tempo and time signature events are gathered during the pass and
 * range-checked once the stream ends. Block data is loaded only for the ids wants_data lists;
 * every other block is skipped unread.
 */
#include "audio/project_files/flp_contents.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "audio/project_files/flp_events.h"
#include "audio/project_files/project_file_error.h"
#include "audio/project_files/stated_notation.h"

namespace tracknook {
namespace {

constexpr int TIME_SIGNATURE_NUMERATOR = 17;
constexpr int TIME_SIGNATURE_BEAT = 18;
constexpr int NEW_CHANNEL = 64;
constexpr int COARSE_TEMPO = 66;  // whole BPM, older versions
constexpr int FINE_TEMPO = 93;    // thousandths of a BPM, older versions
constexpr int TEMPO = 156;        // BPM x 1000
constexpr int TITLE = 194;
constexpr int COMMENTS = 195;
constexpr int SAMPLE_PATH = 196;
constexpr int VERSION = 199;
constexpr int PLUGIN_INTERNAL_NAME = 201;
constexpr int DATA_FOLDER = 202;
constexpr int GENRE = 206;
constexpr int ARTISTS = 207;
constexpr int PLUGIN_STATE = 213;
constexpr int TIMESTAMP = 237;

// Records of a wrapped plugin's state: an id (32 bits), a length (64 bits), the bytes.
constexpr std::uint32_t STATE_NAME = 54;
constexpr std::uint32_t STATE_PATH = 55;
constexpr std::uint32_t STATE_VENDOR = 56;

// Days from 1899-12-30 (where FL counts its dates from) to 1970-01-01.
constexpr double DAYS_BEFORE_1970 = 25569.0;
constexpr double SECONDS_PER_DAY = 86400.0;

// Any block id not listed here is skipped by the reader and its data never reaches the switch
// below, so a new text field read there also needs its id added here.
bool wants_data(int id) {
  switch (id) {
    case TITLE:
    case COMMENTS:
    case SAMPLE_PATH:
    case VERSION:
    case PLUGIN_INTERNAL_NAME:
    case DATA_FOLDER:
    case GENRE:
    case ARTISTS:
    case PLUGIN_STATE:
    case TIMESTAMP:
      return true;
    default:
      return false;
  }
}

// Chops every trailing NUL, keeping NULs inside the text, then caps the result at
// MAX_CONTENTS_TEXT characters.
QString without_trailing_nulls(QString text) {
  while (text.endsWith(QChar(0)))
    text.chop(1);
  return text.left(MAX_CONTENTS_TEXT);
}

// Versions from 11.5 on write their texts as UTF-16; older ones as 8-bit text.
bool texts_are_utf16(const QString& version) {
  // A version without a dot counts as UTF-16. "11.4.2" gives major 11 and minor 4, so 8-bit text,
  // and "20.8" gives UTF-16. A part that is no number reads as 0.
  const QStringList parts = version.split(u'.');
  if (parts.size() < 2) return true;
  const int major = parts[0].toInt();
  const int minor = parts[1].toInt();
  return major > 11 || (major == 11 && minor >= 5);
}

QString text_of(const QByteArray& data, bool utf16) {
  // An odd byte count cannot be UTF-16, so such data falls back to Latin-1 even when UTF-16 was
  // asked for.
  if (utf16 && data.size() % 2 == 0)
    return without_trailing_nulls(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2));
  return without_trailing_nulls(QString::fromLatin1(data));
}

// The caller must leave eight bytes from offset. The bits are assembled lowest byte first and then
// copied into the double, so the result does not depend on the host's byte order.
double little_endian_double(const QByteArray& data, qsizetype offset) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= std::uint64_t(static_cast<unsigned char>(data[offset + i])) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct WrappedPlugin {
  QString name;
  QString vendor;
  QString file;
};

// The name, vendor and file of a wrapped plugin's state; the state of FL's own plugins and of
// older wrappers has none of these records.
WrappedPlugin wrapped_plugin(const QByteArray& data) {
  // The kind is the first 32 bits, little-endian. Only states of kind 8 or 10 are walked as
  // records; any other kind gives an empty plugin.
  WrappedPlugin plugin;
  if (data.size() < 4) return plugin;
  std::uint32_t kind = 0;
  for (int i = 0; i < 4; ++i)
    kind |= std::uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
  if (kind != 8 && kind != 10) return plugin;
  qsizetype pos = 4;
  // Each record needs its 12-byte header. The walk ends when fewer bytes remain or when a length
  // exceeds what is left, keeping the fields already found. A later record with the same id
  // overwrites an earlier one, and record texts are always read as UTF-8.
  while (data.size() - pos >= 12) {
    std::uint32_t id = 0;
    std::uint64_t length = 0;
    for (int i = 0; i < 4; ++i)
      id |= std::uint32_t(static_cast<unsigned char>(data[pos + i])) << (8 * i);
    for (int i = 0; i < 8; ++i)
      length |= std::uint64_t(static_cast<unsigned char>(data[pos + 4 + i])) << (8 * i);
    pos += 12;
    if (length > static_cast<std::uint64_t>(data.size() - pos)) break;
    const QByteArray value = data.mid(pos, static_cast<qsizetype>(length));
    pos += static_cast<qsizetype>(length);
    QString text = without_trailing_nulls(QString::fromUtf8(value));
    if (id == STATE_NAME) plugin.name = text;
    if (id == STATE_PATH) plugin.file = text;
    if (id == STATE_VENDOR) plugin.vendor = text;
  }
  return plugin;
}

bool is_wrapper(const QString& internal_name) {
  return internal_name.compare(QLatin1StringView("Fruity Wrapper"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString plugin_format_from_file(const QString& file_name) {
  const QString lower = file_name.toLower();
  if (lower.endsWith(QLatin1StringView(".vst3"))) return QStringLiteral("VST3");
  if (lower.endsWith(QLatin1StringView(".component"))) return QStringLiteral("AU");
  if (lower.endsWith(QLatin1StringView(".clap"))) return QStringLiteral("CLAP");
  return QStringLiteral("VST");
}

ProjectContents flp_contents(QIODevice& device) {
  FlpEventReader reader(device);
  ProjectContents contents;
  bool utf16 = true;
  // These are held until the stream ends. The first coarse, fine, numerator and beat events win,
  // while each exact tempo overwrites the one before.
  std::optional<std::uint32_t> coarse, fine, exact;
  std::optional<int> numerator, beat;
  QString internal_name;
  FlpEvent event;
  while (reader.next(event, wants_data)) {
    switch (event.id) {
      case VERSION:
        // The version text is always read as 8-bit and sets how later texts decode; texts that
        // come before it are read as UTF-16.
        contents.version = QStringLiteral("FL Studio ") + text_of(event.data, false).left(64);
        utf16 = texts_are_utf16(text_of(event.data, false));
        break;
      case TITLE:
        contents.title = text_of(event.data, utf16);
        break;
      case COMMENTS:
        contents.notes = text_of(event.data, utf16);
        break;
      case GENRE:
        contents.genre = text_of(event.data, utf16);
        break;
      case ARTISTS:
        contents.artists = text_of(event.data, utf16);
        break;
      case DATA_FOLDER:
        contents.data_folder = text_of(event.data, utf16);
        break;
      case SAMPLE_PATH:
        contents.add_sample(text_of(event.data, utf16));
        break;
      case NEW_CHANNEL:
        // Clearing here and after each state ties a state block only to an internal name given
        // since the last channel or state.
        internal_name.clear();
        break;
      case PLUGIN_INTERNAL_NAME:
        internal_name = text_of(event.data, utf16);
        break;
      case PLUGIN_STATE:
        if (is_wrapper(internal_name)) {
          const WrappedPlugin plugin = wrapped_plugin(event.data);
          QString name = plugin.name;
          // Without a stated name, the last part of the file path after a slash or backslash is
          // taken, so C:\VST\Synth.dll gives Synth.dll.
          if (name.isEmpty()) name = plugin.file.section(QRegularExpression("[/\\\\]"), -1);
          contents.add_plugin(name, plugin.vendor, plugin_format_from_file(plugin.file));
        }
        internal_name.clear();
        break;
      case TIMESTAMP:
        if (event.data.size() >= 16) {
          // Both values count days. A created value of 45000 gives (45000 - 25569) x 86400 =
          // 1678838400 seconds since 1970, and a spent value of 0.5 gives 43200 seconds.
          const double created = little_endian_double(event.data, 0);
          const double spent = little_endian_double(event.data, 8);
          // Zero is "never set"; anything beyond a few centuries is no date FL wrote.
          if (std::isfinite(created) && created > 0 && created < 200000)
            contents.created = (created - DAYS_BEFORE_1970) * SECONDS_PER_DAY;
          if (std::isfinite(spent) && spent >= 0 && spent < 100000)
            contents.time_spent_seconds = spent * SECONDS_PER_DAY;
        }
        break;
      case TEMPO:
        exact = event.value;
        break;
      case COARSE_TEMPO:
        if (!coarse) coarse = event.value;
        break;
      case FINE_TEMPO:
        if (!fine) fine = event.value;
        break;
      case TIME_SIGNATURE_NUMERATOR:
        if (!numerator) numerator = static_cast<int>(event.value);
        break;
      case TIME_SIGNATURE_BEAT:
        if (!beat) beat = static_cast<int>(event.value);
        break;
      default:
        break;
    }
  }
  std::optional<double> tempo;
  // The exact tempo wins over the older pair: 140000 gives 140.0, and coarse 120 with fine 500
  // gives 120.5. A fine value without a coarse one gives no tempo.
  if (exact)
    tempo = *exact / 1000.0;
  else if (coarse)
    tempo = *coarse + fine.value_or(0) / 1000.0;
  if (tempo && *tempo >= MIN_STATED_BPM && *tempo <= MAX_STATED_BPM) contents.tempo = tempo;
  // The beat must be a power of two from 1 to 64. For 8, 8 & 7 is 0 and it passes; for 6, 6 & 5 is
  // 4 and the signature is dropped.
  if (numerator && beat && *numerator >= 1 && *numerator <= 99 && *beat >= 1 && *beat <= 64 &&
      (*beat & (*beat - 1)) == 0)
    contents.time_signature = TimeSignature{*numerator, *beat};
  return contents;
}

ProjectContents flp_contents_from_bytes(QByteArrayView bytes) {
  QByteArray copy = bytes.toByteArray();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return flp_contents(buffer);
}

ProjectContents read_flp_contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  return flp_contents(file);
}

}  // namespace tracknook
