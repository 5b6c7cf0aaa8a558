/*
 * Reads what a Logic package states about itself from two property lists: ProjectInformation.plist
 * gives the app that last saved it, and the newest metadata list gives tempo, time signature,
 * sample rate, track count and audio files. Each list is parsed by libplist inside a lambda handed
 * to run_with_stack. The lambda throws nothing and fills a RawList, and parsed_dict turns that
 * list's flags into ProjectFileError on the caller's side. Range checks come afterwards, in
 * logic_metadata_contents.
 */
#include "audio/project_files/logic_contents.h"

#include <plist/plist.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "audio/project_files/large_stack_thread.h"
#include "audio/project_files/logic_metadata.h"
#include "audio/project_files/project_file_error.h"
#include "audio/project_files/stated_notation.h"

namespace tracknook {
namespace {

// What the thread that parses a list hands back; it throws nothing.
struct RawList {
  bool parsed = false;
  bool is_dict = false;
  std::optional<double> bpm;
  std::optional<std::uint64_t> numerator, denominator, sample_rate, tracks;
  QStringList audio_files;
  QString saved_from;
};

std::optional<double> number_of(plist_t dict, const char* name) {
  const plist_t node = plist_dict_get_item(dict, name);
  if (!node) return std::nullopt;
  // Only real and unsigned integer nodes count as numbers; a node of any other type, or a missing
  // key, gives none.
  if (plist_get_node_type(node) == PLIST_REAL) {
    double value = 0;
    plist_get_real_val(node, &value);
    return value;
  }
  if (plist_get_node_type(node) == PLIST_UINT) {
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<double>(value);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> whole_number_of(plist_t dict, const char* name) {
  const auto value = number_of(dict, name);
  // Negative values and values above 1e12 are refused. A fraction is cut off, so 44100.7 gives
  // 44100.
  if (!value || *value < 0 || *value > 1e12) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

QString text_of(plist_t node) {
  if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (!text) return {};
  // The text is capped at 65536 bytes before decoding.
  return QString::fromUtf8(text, static_cast<qsizetype>(std::min<uint64_t>(length, 1 << 16)));
}

void append_strings(plist_t dict, const char* name, QStringList& out) {
  const plist_t array = plist_dict_get_item(dict, name);
  if (!array || plist_get_node_type(array) != PLIST_ARRAY) return;
  const uint32_t count = plist_array_get_size(array);
  // The cap counts everything already in out, so AudioFiles and UnusedAudioFiles share one
  // MAX_CONTENTS_ENTRIES limit. Empty or non-string items are skipped.
  for (uint32_t i = 0; i < count && out.size() < qsizetype(MAX_CONTENTS_ENTRIES); ++i)
    if (QString text = text_of(plist_array_get_item(array, i)); !text.isEmpty()) out << text;
}

RawList parse(QByteArrayView bytes) {
  RawList raw;
  run_with_stack(PLIST_PARSE_STACK_SIZE, [&] {
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return;
    // This owner frees the tree when the lambda returns, so both parsing and freeing happen within
    // run_with_stack.
    const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    raw.parsed = true;
    raw.is_dict = plist_get_node_type(root) == PLIST_DICT;
    if (!raw.is_dict) return;
    raw.bpm = number_of(root, "BeatsPerMinute");
    raw.numerator = whole_number_of(root, "SongSignatureNumerator");
    raw.denominator = whole_number_of(root, "SongSignatureDenominator");
    raw.sample_rate = whole_number_of(root, "SampleRate");
    raw.tracks = whole_number_of(root, "NumberOfTracks");
    append_strings(root, "AudioFiles", raw.audio_files);
    append_strings(root, "UnusedAudioFiles", raw.audio_files);
    raw.saved_from = text_of(plist_dict_get_item(root, "LastSavedFrom"));
  });
  return raw;
}

RawList parsed_dict(QByteArrayView bytes) {
  // The size is checked before any parsing starts.
  if (bytes.size() > MAX_LOGIC_METADATA_BYTES) throw ProjectFileError("property list too large");
  RawList raw = parse(bytes);
  if (!raw.parsed) throw ProjectFileError("malformed property list");
  if (!raw.is_dict) throw ProjectFileError("property list is not a dictionary");
  return raw;
}

// The list's bytes; none when the file does not exist.
std::optional<QByteArray> read_list(const QString& path) {
  QFile file(path);
  // A missing file gives none instead of an error, so a package without this list just leaves the
  // list's fields unset.
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  if (file.size() > MAX_LOGIC_METADATA_BYTES) throw ProjectFileError("property list too large");
  return file.read(MAX_LOGIC_METADATA_BYTES + 1);
}

}  // namespace

void logic_metadata_contents(QByteArrayView bytes, ProjectContents& contents) {
  const RawList raw = parsed_dict(bytes);
  // Each value is kept only within its range. The denominator must be a power of two up to 64 (8 &
  // 7 is 0), the sample rate must be above 0 and below ten million, and the track count must be
  // below 100000.
  if (raw.bpm && *raw.bpm >= MIN_STATED_BPM && *raw.bpm <= MAX_STATED_BPM) contents.tempo = raw.bpm;
  if (raw.numerator && raw.denominator && *raw.numerator >= 1 && *raw.numerator <= 99 &&
      *raw.denominator >= 1 && *raw.denominator <= 64 &&
      (*raw.denominator & (*raw.denominator - 1)) == 0)
    contents.time_signature = TimeSignature{int(*raw.numerator), int(*raw.denominator)};
  if (raw.sample_rate && *raw.sample_rate > 0 && *raw.sample_rate < 10'000'000)
    contents.sample_rate = static_cast<int>(*raw.sample_rate);
  if (raw.tracks && *raw.tracks < 100'000) contents.track_count = static_cast<int>(*raw.tracks);
  for (const QString& file : raw.audio_files)
    contents.add_sample(file);
}

QString logic_saved_from(QByteArrayView bytes) {
  return parsed_dict(bytes).saved_from.left(256);
}

ProjectContents read_logic_contents(const QString& package_path) {
  if (!QFileInfo(package_path).isDir()) throw ProjectFileError("not a Logic package");
  ProjectContents contents;
  // Plugins are marked unreadable, since nothing here reads plugins from a Logic package.
  contents.plugins_readable = false;
  if (const auto info = read_list(package_path + "/Resources/ProjectInformation.plist"))
    contents.version = logic_saved_from(*info);
  if (const std::optional<QString> metadata = newest_logic_metadata(package_path))
    if (const auto bytes = read_list(*metadata)) logic_metadata_contents(*bytes, contents);
  return contents;
}

qint64 newest_file_time_in_package(const QString& package_path) {
  // Starts from the package directory's own modification time, then takes the latest time of every
  // file below it, in milliseconds since 1970. Hidden files are included and symbolic links are
  // left out.
  qint64 newest = QFileInfo(package_path).lastModified().toMSecsSinceEpoch();
  QDirIterator it(package_path, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    newest = std::max(newest, it.fileInfo().lastModified().toMSecsSinceEpoch());
  }
  return newest;
}

}  // namespace tracknook
