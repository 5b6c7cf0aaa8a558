// What a project file says is inside it: the DAW version that saved it, its time signature, length
// and tempo, its title and notes, the plugins it needs and the samples it uses.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace tracknook {

// A plugin a project uses; one entry per distinct plugin, `instances` counting its uses.
struct ContentsPlugin {
  QString name;
  QString vendor;  // empty when the file does not state it
  QString format;  // "VST", "VST3", "AU", "CLAP", "JS", ... ; empty when not stated
  int instances = 1;
  bool operator==(const ContentsPlugin&) const = default;
};

// A file a project refers to, as the project stores its path; one entry per distinct path.
struct ContentsSample {
  QString stored_path;
  std::optional<qint64> size;  // bytes, where the project states it
  bool operator==(const ContentsSample&) const = default;
};

struct TimeSignature {
  int numerator = 4;
  int denominator = 4;
  bool operator==(const TimeSignature&) const = default;
  QString text() const;  // "4/4"
};

// Where each entry of a list stands, for adding without searching the list: a lookup aid, not
// content, so any two compare equal. Rebuilt whenever it does not cover its list.
struct ContentsIndex {
  QHash<QString, std::size_t> positions;
  bool operator==(const ContentsIndex&) const { return true; }
};

enum class ContentsStatus {
  read,         // the file was read; every field not stated is empty
  unsupported,  // "not readable for this DAW": no open description of its format exists
  failed,       // "could not be read": the file is corrupt, truncated or hostile
};

struct ProjectContents {
  ContentsStatus status = ContentsStatus::read;
  QString version;  // the DAW and version that saved it, as the file states it
  std::optional<TimeSignature> time_signature;
  std::optional<double> length_beats;
  std::optional<double> length_seconds;
  std::optional<double> tempo;
  bool tempo_automated = false;
  QString title;
  QString notes;
  QString genre;
  QString artists;
  QString data_folder;
  std::optional<double> created;  // seconds since 1970 (UTC)
  std::optional<double> time_spent_seconds;
  std::optional<int> sample_rate;
  std::optional<int> track_count;
  // False where the format has no sound way to list plugins (Logic): the list is then unknown,
  // not empty.
  bool plugins_readable = true;
  std::vector<ContentsPlugin> plugins;
  std::vector<ContentsSample> samples;
  // True when the lists were cut at MAX_CONTENTS_ENTRIES (or to fit one reply).
  bool truncated = false;
  ContentsIndex plugin_index;
  ContentsIndex sample_index;

  bool operator==(const ProjectContents&) const = default;

  // Counts one more instance of the plugin, adding it on its first use. An empty name is ignored.
  void add_plugin(const QString& name, const QString& vendor, const QString& format);
  // Adds the path once; a size stated later fills one not stated before.
  void add_sample(const QString& stored_path, std::optional<qint64> size = std::nullopt);
};

// No real project uses this many distinct plugins or samples; more are dropped and counted as
// truncated, so a hostile file cannot grow the lists without bound.
inline constexpr std::size_t MAX_CONTENTS_ENTRIES = 5000;
// Texts longer than this (a title, a path, notes) are cut: no real one comes near.
inline constexpr qsizetype MAX_CONTENTS_TEXT = 64 * 1024;

// A compact, versioned byte form, for the analysis process's reply.
QByteArray encode_contents(const ProjectContents& contents);
// None unless the bytes are exactly such a form.
std::optional<ProjectContents> decode_contents(QByteArrayView bytes);

}  // namespace tracknook
