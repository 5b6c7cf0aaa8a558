#include "audio/project_files/cubase_project.h"

#include <QBuffer>
#include <QFile>

#include "audio/project_files/project_file_error.h"

namespace tracknook {
namespace {

// Both tokens end in their NUL: the same words also occur as a class name without one.
constexpr QByteArrayView VERSION_TOKEN("PAppVersion\0", 12);
constexpr QByteArrayView PLUGIN_NAME_TOKEN("Plugin Name\0", 12);
// Components of every mixer channel, present in every project: no plugins a project needs.
const QStringList CHANNEL_COMPONENTS = {"Standard Panner", "Input Filter", "EQ"};
constexpr QByteArrayView ORIGINAL_PREFIX("Original ");
// How far past a token its text may start, and how long it may be.
constexpr qsizetype TEXT_WINDOW = 64;
constexpr qsizetype MAX_TEXT = 256;
constexpr qint64 READ_PIECE = 4 << 20;

std::uint32_t big_endian(QByteArrayView data, qsizetype pos) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(data[pos + i]);
  return value;
}

bool printable(QByteArrayView text) {
  if (text.isEmpty()) return false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// A length of 32 bits big-endian at `pos` and the text it counts, read up to its first NUL; empty
// unless the length fits the window and the text is printable.
QString length_prefixed_text(QByteArrayView data, qsizetype pos) {
  if (data.size() - pos < 4) return {};
  const std::uint32_t length = big_endian(data, pos);
  if (length < 2 || length > MAX_TEXT || data.size() - pos - 4 < qsizetype(length)) return {};
  QByteArrayView text = data.sliced(pos + 4, length);
  if (const qsizetype nul = text.indexOf('\0'); nul >= 0) text = text.first(nul);
  return printable(text) ? QString::fromUtf8(text).trimmed() : QString();
}

// The first run of two or more printable bytes within the window after `pos` that ends in a NUL,
// as every text Cubase writes does: a run cut off by the end of a file is no text.
QString printable_run_after(QByteArrayView data, qsizetype pos) {
  const qsizetype window_end = std::min(data.size(), pos + TEXT_WINDOW);
  for (qsizetype start = pos; start < window_end; ++start) {
    qsizetype end = start;
    while (end < data.size() && end - start < MAX_TEXT && printable(data.sliced(end, 1)))
      ++end;
    if (end - start >= 2 && end < data.size() && data[end] == '\0')
      return QString::fromUtf8(data.sliced(start, end - start)).trimmed();
    start = end;
  }
  return {};
}

// The text stored after a token (which ends in its NUL): a length of 32 bits big-endian, at once
// or after a type of 16 bits, then the text. Where neither length holds, the first printable run
// after the token is taken.
QString text_after(QByteArrayView data, qsizetype token_end) {
  for (const qsizetype skip : {0, 2})
    if (QString text = length_prefixed_text(data, token_end + skip); !text.isEmpty()) return text;
  return printable_run_after(data, token_end);
}

// "Cubase" and "Version 12.0.52" give "Cubase 12.0.52".
QString version_after(QByteArrayView data, qsizetype token_end) {
  const QString product = text_after(data, token_end);
  if (product.isEmpty()) return {};
  const qsizetype product_at = data.indexOf(product.toUtf8(), token_end);
  if (product_at < 0 || product_at - token_end > TEXT_WINDOW) return product;
  // Past the product's text and its NUL.
  QString version = text_after(data, product_at + product.toUtf8().size() + 1);
  if (version.startsWith(QLatin1StringView("Version "))) version = version.mid(8);
  return version.isEmpty() ? product : product + u' ' + version;
}

class Scanner {
 public:
  void scan(QByteArrayView data, qsizetype limit) {
    if (_contents.version.isEmpty())
      if (const qsizetype at = data.indexOf(VERSION_TOKEN); at >= 0 && at < limit)
        _contents.version = version_after(data, at + VERSION_TOKEN.size());
    for (qsizetype at = data.indexOf(PLUGIN_NAME_TOKEN); at >= 0 && at < limit;
         at = data.indexOf(PLUGIN_NAME_TOKEN, at + 1)) {
      const bool original =
          at >= ORIGINAL_PREFIX.size() &&
          data.sliced(at - ORIGINAL_PREFIX.size(), ORIGINAL_PREFIX.size()) == ORIGINAL_PREFIX;
      const QString name = text_after(data, at + PLUGIN_NAME_TOKEN.size());
      if (name.isEmpty() || CHANNEL_COMPONENTS.contains(name)) continue;
      // A renamed plugin states its own name after the user's: the user's is replaced.
      if (original && _pending) {
        _pending = name;
      } else {
        _flush();
        _pending = name;
      }
    }
  }
  ProjectContents finish() {
    _flush();
    return std::move(_contents);
  }

 private:
  void _flush() {
    if (_pending) _contents.add_plugin(*_pending, {}, {});
    _pending.reset();
  }
  ProjectContents _contents;
  std::optional<QString> _pending;
};

}  // namespace

ProjectContents cubase_contents(QIODevice& device) {
  if (device.size() > MAX_CUBASE_PROJECT_BYTES) throw ProjectFileError("project too large");
  const QByteArray head = device.peek(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "NUND")
    throw ProjectFileError("not a Cubase project");
  Scanner scanner;
  // Pieces overlap by a window, so that no token and its text is cut between two pieces.
  constexpr qsizetype overlap = 2 * MAX_TEXT + 64;
  QByteArray carry;
  while (!device.atEnd()) {
    const QByteArray piece = device.read(READ_PIECE);
    if (piece.isEmpty()) break;
    const QByteArray data = carry + piece;
    const bool last = device.atEnd();
    const qsizetype limit = last ? data.size() : std::max<qsizetype>(0, data.size() - overlap);
    scanner.scan(data, limit);
    carry = data.mid(limit);
  }
  return scanner.finish();
}

ProjectContents cubase_contents_from_bytes(QByteArrayView bytes) {
  QByteArray copy = bytes.toByteArray();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return cubase_contents(buffer);
}

ProjectContents read_cubase_contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  return cubase_contents(file);
}

}  // namespace tracknook
