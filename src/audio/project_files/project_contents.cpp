/*
 * Adds plugins and samples to a ProjectContents without duplicates, and turns a ProjectContents
 * into a versioned byte form and back. add_plugin and add_sample look entries up through a hash
 * from key to list position and rebuild that hash whenever its size differs from the list's, so
 * lists filled by other means, such as by decode_contents, are covered on the next add.
 * encode_contents writes every field in one fixed order and decode_contents reads them back in
 * that same order, so any change to the layout must be made in both; the leading version byte lets
 * the decoder refuse a form it does not know.
 */
#include "audio/project_files/project_contents.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tracknook {
namespace {

// The first byte of every encoded form; decode_contents returns none for any other value.
constexpr quint8 FORMAT_VERSION = 1;

// Cuts to MAX_CONTENTS_TEXT UTF-16 code units, so two texts that differ only past that point
// become one.
QString bounded(const QString& text) {
  return text.size() > MAX_CONTENTS_TEXT ? text.left(MAX_CONTENTS_TEXT) : text;
}

// Texts travel in Qt's own string form, so that every text comes back exactly as the reader made
// it: a leading U+FEFF, or a lone surrogate from a UTF-16 field, would not survive UTF-8.
void put_text(QDataStream& out, const QString& text) {
  out << text;
}

// False once the stream has failed, for example when it ran out of bytes partway through the text.
bool take_text(QDataStream& in, QString& text) {
  in >> text;
  return in.status() == QDataStream::Ok;
}

// Written as a presence flag, then the value only when the flag is true; take_optional reads the
// same pair.
template <class T>
void put_optional(QDataStream& out, const std::optional<T>& value) {
  out << bool(value);
  if (value) out << *value;
}

template <class T>
bool take_optional(QDataStream& in, std::optional<T>& value) {
  bool present = false;
  in >> present;
  if (present) {
    // Starts at zero, so a read that fails leaves a defined value, and the status check below then
    // rejects the reply.
    T v{};
    in >> v;
    // No reader produces an infinite or NaN value; one in a reply makes the reply malformed.
    if constexpr (std::is_floating_point_v<T>)
      if (!std::isfinite(v)) return false;
    value = v;
  } else {
    value.reset();
  }
  // A read past the end sets the stream status, so truncated input gives false here even when the
  // flag read succeeded.
  return in.status() == QDataStream::Ok;
}

}  // namespace

// For example numerator 6 and denominator 8 give "6/8".
QString TimeSignature::text() const {
  return QStringLiteral("%1/%2").arg(numerator).arg(denominator);
}

void ProjectContents::add_plugin(const QString& name, const QString& vendor,
                                 const QString& format) {
  // The name is trimmed and cut, and an empty result is dropped before the index is touched, so
  // such a call counts nothing.
  const QString trimmed = bounded(name.trimmed());
  if (trimmed.isEmpty()) return;
  const QString trimmed_vendor = bounded(vendor.trimmed());
  // A size mismatch means the index does not cover the list, as after decode_contents filled
  // `plugins` directly; for example three decoded plugins and an empty index make this rebuild
  // three keys before the lookup.
  if (plugin_index.positions.size() != qsizetype(plugins.size())) {
    plugin_index.positions.clear();
    for (std::size_t i = 0; i < plugins.size(); ++i)
      plugin_index.positions.insert(
          plugins[i].name + QChar(0) + plugins[i].vendor + QChar(0) + plugins[i].format, i);
  }
  // NUL separators keep the parts apart: name "ab" with vendor "c" gives a different key from name
  // "a" with vendor "bc". The format goes in as given, neither trimmed nor cut.
  const QString key = trimmed + QChar(0) + trimmed_vendor + QChar(0) + format;
  if (const auto found = plugin_index.positions.constFind(key);
      found != plugin_index.positions.constEnd()) {
    // A plugin already listed is counted even when the list is full, because the lookup comes
    // before the size check.
    ++plugins[*found].instances;
    return;
  }
  // Only a new plugin can be refused; refusing it marks the whole record as truncated.
  if (plugins.size() >= MAX_CONTENTS_ENTRIES) {
    truncated = true;
    return;
  }
  plugin_index.positions.insert(key, plugins.size());
  plugins.push_back({trimmed, trimmed_vendor, format, 1});
}

void ProjectContents::add_sample(const QString& stored_path, std::optional<qint64> size) {
  if (stored_path.isEmpty()) return;
  const QString path = bounded(stored_path);
  // A negative size is taken as not stated.
  if (size && *size < 0) size.reset();
  // Same rebuild rule as for plugins, keyed by the stored path alone.
  if (sample_index.positions.size() != qsizetype(samples.size())) {
    sample_index.positions.clear();
    for (std::size_t i = 0; i < samples.size(); ++i)
      sample_index.positions.insert(samples[i].stored_path, i);
  }
  if (const auto found = sample_index.positions.constFind(path);
      found != sample_index.positions.constEnd()) {
    ContentsSample& sample = samples[*found];
    // The first size stated for a path is kept; a later, different size is ignored.
    if (!sample.size) sample.size = size;
    return;
  }
  if (samples.size() >= MAX_CONTENTS_ENTRIES) {
    truncated = true;
    return;
  }
  sample_index.positions.insert(path, samples.size());
  samples.push_back({path, size});
}

QByteArray encode_contents(const ProjectContents& c) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // Pinning the stream version keeps the byte form independent of the Qt version running, and
  // decode_contents pins the same one.
  out.setVersion(QDataStream::Qt_6_0);
  // The status goes as its enumerator's ordinal, which decode_contents checks against `failed`,
  // the last one.
  out << FORMAT_VERSION << static_cast<quint8>(c.status);
  put_text(out, c.version);
  out << bool(c.time_signature);
  if (c.time_signature)
    out << qint32(c.time_signature->numerator) << qint32(c.time_signature->denominator);
  put_optional(out, c.length_beats);
  put_optional(out, c.length_seconds);
  put_optional(out, c.tempo);
  out << c.tempo_automated;
  // These five texts go in this order; decode_contents reads them in the same order.
  for (const QString* text : {&c.title, &c.notes, &c.genre, &c.artists, &c.data_folder})
    put_text(out, *text);
  put_optional(out, c.created);
  put_optional(out, c.time_spent_seconds);
  put_optional(out, c.sample_rate);
  put_optional(out, c.track_count);
  out << c.plugins_readable << c.truncated;
  // Each list goes as a 32-bit count followed by its entries.
  out << quint32(c.plugins.size());
  for (const ContentsPlugin& plugin : c.plugins) {
    put_text(out, plugin.name);
    put_text(out, plugin.vendor);
    put_text(out, plugin.format);
    out << qint32(plugin.instances);
  }
  out << quint32(c.samples.size());
  for (const ContentsSample& sample : c.samples) {
    put_text(out, sample.stored_path);
    put_optional(out, sample.size);
  }
  return bytes;
}

std::optional<ProjectContents> decode_contents(QByteArrayView bytes) {
  // QDataStream reads from a QByteArray, hence the copy of the view.
  QByteArray copy = bytes.toByteArray();
  QDataStream in(&copy, QIODevice::ReadOnly);
  in.setVersion(QDataStream::Qt_6_0);
  ProjectContents c;
  quint8 version = 0, status = 0;
  in >> version >> status;
  // A stream that is already short, an unknown format version or a status beyond the last
  // enumerator rejects the whole reply.
  if (in.status() != QDataStream::Ok || version != FORMAT_VERSION ||
      status > static_cast<quint8>(ContentsStatus::failed))
    return std::nullopt;
  c.status = static_cast<ContentsStatus>(status);
  if (!take_text(in, c.version)) return std::nullopt;
  bool has_signature = false;
  in >> has_signature;
  if (has_signature) {
    qint32 numerator = 0, denominator = 0;
    in >> numerator >> denominator;
    // The numerator and denominator are kept as written.
    c.time_signature = TimeSignature{numerator, denominator};
  }
  if (!take_optional(in, c.length_beats) || !take_optional(in, c.length_seconds) ||
      !take_optional(in, c.tempo))
    return std::nullopt;
  in >> c.tempo_automated;
  for (QString* text : {&c.title, &c.notes, &c.genre, &c.artists, &c.data_folder})
    if (!take_text(in, *text)) return std::nullopt;
  if (!take_optional(in, c.created) || !take_optional(in, c.time_spent_seconds) ||
      !take_optional(in, c.sample_rate) || !take_optional(in, c.track_count))
    return std::nullopt;
  in >> c.plugins_readable >> c.truncated;
  // One counter serves both lists: first the plugins, then the samples.
  quint32 count = 0;
  in >> count;
  // No reader keeps more entries than that, so a larger count is no honest reply.
  if (in.status() != QDataStream::Ok || count > MAX_CONTENTS_ENTRIES) return std::nullopt;
  for (quint32 i = 0; i < count; ++i) {
    ContentsPlugin plugin;
    qint32 instances = 0;
    if (!take_text(in, plugin.name) || !take_text(in, plugin.vendor) ||
        !take_text(in, plugin.format))
      return std::nullopt;
    in >> instances;
    // The instance count is kept as written.
    plugin.instances = instances;
    c.plugins.push_back(std::move(plugin));
  }
  in >> count;
  if (in.status() != QDataStream::Ok || count > MAX_CONTENTS_ENTRIES) return std::nullopt;
  for (quint32 i = 0; i < count; ++i) {
    ContentsSample sample;
    if (!take_text(in, sample.stored_path) || !take_optional(in, sample.size)) return std::nullopt;
    c.samples.push_back(std::move(sample));
  }
  // Trailing bytes make the reply malformed too, so only a form that ends exactly after its last
  // sample decodes.
  if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
  return c;
}

}  // namespace tracknook
