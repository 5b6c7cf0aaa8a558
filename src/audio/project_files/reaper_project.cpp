/*
 * Reads a Reaper .rpp project, plain text, line by line into a ProjectContents. reaper_contents
 * reads each line into one reused buffer, drops overlong lines, requires the first line to be the
 * REAPER_PROJECT header and hands every other line, decoded from UTF-8, to Parser. Parser keeps a
 * stack of the names of the open "<" blocks and reads a key line only by the innermost block's
 * name; ">" closes a block and "|" lines are block text. finish then turns the furthest item end
 * into the project's length.
 */
#include "audio/project_files/reaper_project.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <cmath>
#include <vector>

#include "audio/project_files/project_file_error.h"
#include "audio/project_files/stated_notation.h"

namespace tracknook {
namespace {

// Lines longer than this (long state blobs are cut into short lines) are passed over.
constexpr qint64 MAX_LINE = 1 << 20;
// open throws once this many blocks are open, before pushing another.
constexpr std::size_t MAX_DEPTH = 256;

// The C locale makes "120.5" parse the same on every system locale; a missing token, unparsable
// text or a non-finite value gives none.
std::optional<double> number(const QStringList& tokens, qsizetype index) {
  if (index >= tokens.size()) return std::nullopt;
  bool ok = false;
  const double value = QLocale::c().toDouble(tokens[index], &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "VST3i: Serum (Xfer Records)" gives Serum, Xfer Records and VST3.
void add_plugin(ProjectContents& contents, const QString& block, const QStringList& tokens) {
  // The first token is the block name; the second is the description that is parsed here.
  if (tokens.size() < 2) return;
  const QString described = tokens[1];
  // A JS effect's description is kept whole as its name, with no vendor.
  if (block == QLatin1StringView("JS")) {
    contents.add_plugin(described, {}, QStringLiteral("JS"));
    return;
  }
  QString format = block;
  QString name = described;
  // The colon must be past the start, so a description that begins with ": " keeps the block name
  // as its format.
  if (const qsizetype colon = described.indexOf(QLatin1StringView(": ")); colon > 0) {
    format = described.left(colon);
    name = described.mid(colon + 2);
  }
  // Instruments carry an "i" after their format's name.
  if (format.endsWith(u'i') && format.size() > 2) format.chop(1);
  QString vendor;
  if (name.endsWith(u')'))
    if (const qsizetype open = name.lastIndexOf(QLatin1StringView(" (")); open > 0) {
      // For "Serum (Xfer Records)" the opening is at 5 and the text has 20 characters, so the
      // vendor is the 12 characters from 7, "Xfer Records", and the name is "Serum".
      vendor = name.mid(open + 2, name.size() - open - 3);
      name = name.left(open);
    }
  // Upper-casing makes a lower-case "vst3: ..." description count as the same format as a "VST3"
  // block.
  contents.add_plugin(name, vendor, format.toUpper());
}

bool is_plugin_block(const QString& block) {
  // The match is case-sensitive: a "<vst" block is not taken for a plugin.
  static const QStringList blocks = {"VST", "VST3", "CLAP", "AU", "LV2", "JS", "DX"};
  return blocks.contains(block);
}

// All its state lives for one pass over one file; finish moves the contents out, so each Parser
// serves a single project.
struct Parser {
  ProjectContents contents;
  std::vector<QString> blocks;  // the open blocks' names, outermost first
  bool root_closed = false;
  std::optional<double> item_position;
  std::optional<double> item_length;
  // The latest item end seen so far, in seconds; any_item tells whether it was ever set.
  double length_seconds = 0;
  bool any_item = false;
  int tempo_points = 0;
  bool tempo_varies = false;
  std::optional<double> first_tempo_point;
  QStringList notes;

  // 0 is the innermost open block, 1 its parent, and so on; none past the outermost.
  const QString* block(std::size_t from_top) const {
    return blocks.size() > from_top ? &blocks[blocks.size() - 1 - from_top] : nullptr;
  }

  void line(QStringView text) {
    const QStringView trimmed = text.trimmed();
    // Whatever follows the project's own block is no part of it.
    if (trimmed.isEmpty() || root_closed) return;
    if (trimmed.front() == u'>') {
      close();
      return;
    }
    if (trimmed.front() == u'|') {
      // Lines of a block of text: the project's notes, or a plugin's state (passed over).
      if (const QString* top = block(0);
          top && *top == QLatin1StringView("NOTES") && blocks.size() == 2 && notes.size() < 10000)
        notes << trimmed.mid(1).toString();
      return;
    }
    const bool opens = trimmed.front() == u'<';
    // The "<" is stripped before splitting, so the first token of an opening line is the block's
    // name.
    const QStringList tokens = reaper_tokens(opens ? trimmed.mid(1) : trimmed);
    if (tokens.isEmpty()) return;
    if (opens) {
      open(tokens);
      return;
    }
    const QString* top = block(0);
    if (!top) return;
    const QString& key = tokens[0];
    // Keys count only directly inside their block: a FILE line is read inside SOURCE, while
    // POSITION and LENGTH are read inside ITEM but not in blocks nested within it.
    if (*top == QLatin1StringView("REAPER_PROJECT")) {
      project_line(key, tokens);
    } else if (*top == QLatin1StringView("ITEM")) {
      if (key == QLatin1StringView("POSITION")) item_position = number(tokens, 1);
      if (key == QLatin1StringView("LENGTH")) item_length = number(tokens, 1);
    } else if (*top == QLatin1StringView("SOURCE") && key == QLatin1StringView("FILE")) {
      if (tokens.size() >= 2) contents.add_sample(tokens[1]);
    } else if (*top == QLatin1StringView("TEMPOENVEX") && key == QLatin1StringView("PT")) {
      // A tempo point's third token is compared with the first point's; any difference marks the
      // tempo as automated.
      if (const auto value = number(tokens, 2)) {
        if (first_tempo_point && *first_tempo_point != *value) tempo_varies = true;
        if (!first_tempo_point) first_tempo_point = value;
      }
    }
  }

  void project_line(const QString& key, const QStringList& tokens) {
    if (key == QLatin1StringView("TEMPO")) {
      const auto tempo = number(tokens, 1);
      // A tempo outside the stated range is dropped silently here, rather than thrown as
      // stated_bpm_text would.
      if (tempo && *tempo >= MIN_STATED_BPM && *tempo <= MAX_STATED_BPM) contents.tempo = tempo;
      const auto numerator = number(tokens, 2);
      const auto denominator = number(tokens, 3);
      if (numerator && denominator && *numerator >= 1 && *numerator <= 99 && *denominator >= 1 &&
          *denominator <= 64) {
        const int d = static_cast<int>(*denominator);
        // Only a power-of-two denominator is kept: 8 gives 8 & 7 == 0 and passes, while 6 gives 6
        // & 5 == 4 and is refused. A fractional numerator is cut to an integer.
        if ((d & (d - 1)) == 0) contents.time_signature = TimeSignature{int(*numerator), d};
      }
    } else if (key == QLatin1StringView("TITLE") && tokens.size() >= 2) {
      contents.title = tokens[1].left(MAX_CONTENTS_TEXT);
    } else if (key == QLatin1StringView("SAMPLERATE")) {
      // A fractional rate is cut to an integer.
      if (const auto rate = number(tokens, 1); rate && *rate > 0 && *rate < 10'000'000)
        contents.sample_rate = static_cast<int>(*rate);
    }
  }

  void open(const QStringList& tokens) {
    if (blocks.size() >= MAX_DEPTH) throw ProjectFileError("project nested too deeply");
    const QString& name = tokens[0];
    if (blocks.empty()) {
      // The first block opened must be the project's own; anything else ends the read.
      if (name != QLatin1StringView("REAPER_PROJECT"))
        throw ProjectFileError("not a Reaper project");
      // <REAPER_PROJECT 0.1 "7.15/win64" 1712345678
      if (tokens.size() >= 3)
        contents.version = QStringLiteral("REAPER ") + tokens[2].section(u'/', 0, 0).left(64);
    } else if (blocks.size() == 1 && name == QLatin1StringView("TRACK")) {
      // Only tracks directly inside the root are counted.
      contents.track_count = contents.track_count.value_or(0) + 1;
    } else if (is_plugin_block(name)) {
      add_plugin(contents, name, tokens);
    } else if (name == QLatin1StringView("ITEM")) {
      // Resetting at each ITEM keeps a new item from inheriting the previous item's position or
      // length.
      item_position.reset();
      item_length.reset();
    }
    // Every block is pushed, plugin blocks included, so the lines inside a plugin block are read
    // with that block as the innermost one and not as the project's.
    blocks.push_back(name);
  }

  void close() {
    if (blocks.empty()) return;
    if (blocks.back() == QLatin1StringView("ITEM") && item_length) {
      // An item without a position is taken to start at 0; only ends in [0, 1e9) seconds count.
      const double end = item_position.value_or(0.0) + *item_length;
      if (end >= 0 && end < 1e9) {
        length_seconds = std::max(length_seconds, end);
        any_item = true;
      }
    }
    if (blocks.back() == QLatin1StringView("NOTES") && blocks.size() == 2)
      contents.notes = notes.join(u'\n').left(MAX_CONTENTS_TEXT);
    blocks.pop_back();
    // True only when this close empties the stack, that is when the root block itself closes.
    root_closed = blocks.empty();
  }

  ProjectContents finish() {
    if (any_item) {
      contents.length_seconds = length_seconds;
      // The length in beats uses the TEMPO line's tempo alone: 30 seconds at 120 BPM gives 60
      // beats, even when the tempo is automated.
      if (contents.tempo) contents.length_beats = length_seconds * *contents.tempo / 60.0;
    }
    contents.tempo_automated = tempo_varies;
    return std::move(contents);
  }
};

}  // namespace

// A quote opens a token only at a token's start and ends at the next same quote, so "FILE \"my
// take.wav\"" gives FILE and my take.wav; a quote with no closing one takes the rest of the line.
QStringList reaper_tokens(QStringView line) {
  QStringList tokens;
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (i < n) {
    while (i < n && line[i].isSpace())
      ++i;
    if (i >= n) break;
    const QChar quote = line[i];
    if (quote == u'"' || quote == u'\'' || quote == u'`') {
      const qsizetype end = line.indexOf(quote, i + 1);
      if (end < 0) {
        tokens << line.mid(i + 1).toString();
        break;
      }
      tokens << line.mid(i + 1, end - i - 1).toString();
      i = end + 1;
    } else {
      qsizetype end = i;
      while (end < n && !line[end].isSpace())
        ++end;
      tokens << line.mid(i, end - i).toString();
      i = end;
    }
  }
  return tokens;
}

ProjectContents reaper_contents(QIODevice& device) {
  if (device.size() > MAX_REAPER_PROJECT_BYTES) throw ProjectFileError("project too large");
  Parser parser;
  bool first = true;
  // One buffer for every line: readLine(maxSize) would allocate maxSize bytes for each line.
  QByteArray buffer(MAX_LINE, Qt::Uninitialized);
  while (!device.atEnd()) {
    const qint64 count = device.readLine(buffer.data(), MAX_LINE);
    if (count <= 0) break;
    QByteArrayView raw(buffer.constData(), count);
    // The rest of an overlong line is read and dropped.
    if (count >= MAX_LINE - 1 && raw.back() != '\n') {
      while (!device.atEnd()) {
        const qint64 more = device.readLine(buffer.data(), MAX_LINE);
        if (more <= 0 || buffer[more - 1] == '\n') break;
      }
      continue;
    }
    if (first) {
      // A UTF-8 byte order mark is dropped only from the first line.
      if (raw.startsWith("\xEF\xBB\xBF")) raw = raw.sliced(3);
      // The header check applies to the first line that is not overlong, so a blank first line is
      // refused as well.
      if (!raw.trimmed().startsWith("<REAPER_PROJECT"))
        throw ProjectFileError("not a Reaper project");
      first = false;
    }
    parser.line(QString::fromUtf8(raw));
  }
  // Still true when no line was read, or when every line was overlong.
  if (first) throw ProjectFileError("empty file");
  return parser.finish();
}

ProjectContents reaper_contents_from_bytes(QByteArrayView bytes) {
  // QBuffer works on a QByteArray it can point to, hence the copy.
  QByteArray copy = bytes.toByteArray();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return reaper_contents(buffer);
}

ProjectContents read_reaper_contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  return reaper_contents(file);
}

std::optional<double> read_reaper_tempo(const QString& path) {
  // Reads the whole project and keeps only the tempo, so any error in the file still throws.
  return read_reaper_contents(path).tempo;
}

}  // namespace tracknook
