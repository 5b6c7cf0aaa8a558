// The catalogue's record of what each project holds: one row per project in project_contents
// (what was read, and the size and modification time of the file it was read from), its plugins
// in project_plugins and its samples in project_samples. A project that leaves the catalogue
// takes its rows along (a trigger on projects), whichever path deletes it.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/database/connection.h"
#include "core/machine/plugin_inventory.h"
#include "core/machine/sample_resolution.h"

namespace tracknook {

// Read states, as stored in project_contents.status.
inline const QString CONTENTS_READ = QStringLiteral("read");
inline const QString CONTENTS_UNSUPPORTED = QStringLiteral("unsupported");  // no reader for its DAW
inline const QString CONTENTS_FAILED = QStringLiteral("failed");            // could not be read

// The file a project's contents were read from, as it was then: its size and modification time
// (for a package, the newest time of any file in it, and a size of 0).
struct ContentsFileStamp {
  qint64 size = 0;
  double mtime = 0;  // seconds since 1970
  bool operator==(const ContentsFileStamp&) const = default;
};

struct PluginRow {
  QString name;
  QString vendor;
  QString format;
  int instances = 1;
  PluginState state = PluginState::unknown;  // on this machine, as last checked
  bool operator==(const PluginRow&) const = default;
};

struct SampleRow {
  QString stored_path;
  // Where the file is on this machine (found), or where the project says it is (missing; empty
  // when the stored path cannot be resolved on this system).
  QString resolved_path;
  std::optional<qint64> size;
  SampleState state = SampleState::unknown;  // as last checked
  bool operator==(const SampleRow&) const = default;
};

struct ContentsRow {
  QString path;
  QString status = CONTENTS_READ;
  QString version;
  QString time_signature;  // "4/4"; empty when unknown
  std::optional<double> length_beats;
  std::optional<double> length_seconds;
  std::optional<double> tempo;
  bool tempo_automated = false;
  QString title;
  QString notes;
  bool plugins_readable = true;
  bool truncated = false;
  double read_at = 0;  // seconds since 1970
  ContentsFileStamp stamp;
  std::vector<PluginRow> plugins;
  std::vector<SampleRow> samples;
  int missing_plugins() const;
  int missing_samples() const;
  bool operator==(const ContentsRow&) const = default;
};

// A catalogue project and the stamp of the file its contents were last read from (none when they
// were never read).
struct ContentsCandidate {
  QString path;
  QString daw;
  std::optional<ContentsFileStamp> read_stamp;
};

// The upgrade step that adds the three tables and the trigger; harmless to run again.
void add_project_contents_tables(Connection& conn);

// The upgrade step that adds what this machine has of each project's plugins and samples (their
// states, the missing counts) and the table of installed plugins; harmless to run again.
void add_machine_state_tables(Connection& conn);

// Every project of the catalogue with the stamp its contents were read at.
std::vector<ContentsCandidate> contents_candidates(Connection& conn);

// Replaces the project's contents, plugins and samples with these. Writes nothing when the project
// left the catalogue meanwhile; returns whether it wrote.
bool write_project_contents(Connection& conn, const ContentsRow& row);

// The project's stored contents; none when they were never read.
std::optional<ContentsRow> project_contents_row(Connection& conn, const QString& path);

}  // namespace tracknook
