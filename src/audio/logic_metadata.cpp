/*
 * Reads the stated tempo and key from a project package's property-list metadata.
 * read_logic_project picks the newest MetaData.plist among the numbered folders under Alternatives
 * and reads it under a size cap. It then passes the bytes to logic_metadata_from_bytes, which
 * parses them on a thread with a 64 MiB stack into a RawMetadata record. That function turns the
 * record's flags into ProjectFileError throws and its values into StatedValues.
 */
#include "audio/logic_metadata.h"

#include <plist/plist.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "audio/large_stack_thread.h"

namespace tracknook {
namespace {

// The property-list library parses and frees nested lists recursively; a deep list within the
// size limit needs far more stack than a process's main thread may have.
constexpr uint PARSE_STACK_SIZE = 64u << 20;

// Holds plain values, not library nodes, so the tree can be freed inside the worker thread; the
// flags let the caller choose which error to throw.
struct RawMetadata {
  bool parsed = false;
  bool is_dict = false;
  bool bpm_malformed = false;
  std::optional<double> bpm;
  QString key;
  QString mode;
};

QString string_value(plist_t dict, const char* name) {
  const plist_t node = plist_dict_get_item(dict, name);
  if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (!text) return {};
  return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

RawMetadata parse(QByteArrayView bytes) {
  RawMetadata raw;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return raw;
  const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
  raw.parsed = true;
  raw.is_dict = plist_get_node_type(root) == PLIST_DICT;
  if (!raw.is_dict) return raw;
  // A tempo may be a real or an unsigned integer; any other type sets bpm_malformed, while a
  // missing key leaves bpm empty.
  if (const plist_t bpm = plist_dict_get_item(root, "BeatsPerMinute")) {
    if (plist_get_node_type(bpm) == PLIST_REAL) {
      double value = 0;
      plist_get_real_val(bpm, &value);
      raw.bpm = value;
    } else if (plist_get_node_type(bpm) == PLIST_UINT) {
      uint64_t value = 0;
      plist_get_uint_val(bpm, &value);
      raw.bpm = static_cast<double>(value);
    } else {
      raw.bpm_malformed = true;
    }
  }
  raw.key = string_value(root, "SongKey");
  raw.mode = string_value(root, "SongGenderKey");
  return raw;
}

RawMetadata parse_with_large_stack(QByteArrayView bytes) {
  RawMetadata raw;
  // raw is captured by reference, and run_with_stack joins before it returns, so raw is complete
  // here; an exception thrown inside parse leaves this call as well.
  run_with_stack(PARSE_STACK_SIZE, [&] { raw = parse(bytes); });
  return raw;
}

}  // namespace

StatedValues logic_metadata_from_bytes(QByteArrayView bytes) {
  if (bytes.size() > MAX_LOGIC_METADATA_BYTES) throw ProjectFileError("metadata too large");
  const RawMetadata raw = parse_with_large_stack(bytes);
  if (!raw.parsed) throw ProjectFileError("malformed property list");
  if (!raw.is_dict) throw ProjectFileError("metadata is not a dictionary");
  if (raw.bpm_malformed) throw ProjectFileError("tempo is not a number");
  StatedValues values;
  if (raw.bpm) values.bpm = stated_bpm_text(*raw.bpm);
  const std::optional<QString> key = catalogue_key(raw.key, raw.mode);
  // A stated C major is dropped, so the result is the same as when no key is stated.
  if (key && *key != QLatin1String("C Maj")) values.key = key;
  return values;
}

std::optional<QString> newest_logic_metadata(const QString& package_path) {
  const QDir alternatives(package_path + QStringLiteral("/Alternatives"));
  std::optional<QString> newest;
  QDateTime newest_time;
  qulonglong newest_number = 0;
  const QStringList names = alternatives.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    bool numeric = false;
    const qulonglong number = name.toULongLong(&numeric);
    // A name with a leading sign is refused even where the conversion accepts it, so only plain
    // digit folders count; numeric implies a non-empty name, so front() is valid.
    if (!numeric || name.front() == u'+' || name.front() == u'-') continue;
    const QFileInfo metadata(alternatives.filePath(name) + QStringLiteral("/MetaData.plist"));
    if (!metadata.isFile()) continue;
    const QDateTime time = metadata.lastModified();
    // The latest modification time wins; on equal times the higher folder number wins, so folders
    // 2 and 5 with the same time give folder 5.
    if (!newest || time > newest_time || (time == newest_time && number > newest_number)) {
      newest = metadata.filePath();
      newest_time = time;
      newest_number = number;
    }
  }
  return newest;
}

StatedValues read_logic_project(const QString& package_path) {
  const std::optional<QString> path = newest_logic_metadata(package_path);
  if (!path) return {};
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  // Refuses an oversized file before reading it; the limit-plus-one read below is checked again by
  // logic_metadata_from_bytes.
  if (file.size() > MAX_LOGIC_METADATA_BYTES) throw ProjectFileError("metadata too large");
  // One byte more than the limit shows a file that grew since its size was read.
  const QByteArray bytes = file.read(MAX_LOGIC_METADATA_BYTES + 1);
  return logic_metadata_from_bytes(bytes);
}

}  // namespace tracknook
