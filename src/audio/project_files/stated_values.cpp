/*
 * Picks the tempo reader for a project by its lower-cased extension and returns the tempo, and for
 * Logic projects also the key, in the catalogue's notation. read_stated_values lets reader errors
 * through, while read_stated_values_reporting catches them, prints one failure line and returns
 * empty values.
 */
#include "audio/project_files/stated_values.h"

#include <QFileInfo>
#include <exception>

#include "audio/project_files/ableton_set.h"
#include "audio/project_files/flp_tempo.h"
#include "audio/project_files/logic_metadata.h"
#include "audio/project_files/reaper_project.h"
#include "core/status_line.h"

namespace tracknook {
namespace {

// Only these four formats state values read here; any other extension gives `none`.
enum class Format { none, ableton, logic, fl_studio, reaper };

Format format_of(const QString& project_path) {
  const QString suffix = QFileInfo(project_path).suffix().toLower();
  if (suffix == QLatin1String("als")) return Format::ableton;
  if (suffix == QLatin1String("logicx")) return Format::logic;
  if (suffix == QLatin1String("flp")) return Format::fl_studio;
  if (suffix == QLatin1String("rpp")) return Format::reaper;
  return Format::none;
}

// stated_bpm_text throws for an out-of-range tempo, so such a tempo fails the whole read instead
// of being dropped.
StatedValues with_bpm(std::optional<double> bpm) {
  StatedValues values;
  if (bpm) values.bpm = stated_bpm_text(*bpm);
  return values;
}

}  // namespace

bool has_stated_values_reader(const QString& project_path) {
  return format_of(project_path) != Format::none;
}

StatedValues read_stated_values(const QString& project_path) {
  const Format format = format_of(project_path);
  // A missing file gives empty values rather than an error, unlike read_project_contents.
  if (format == Format::none || !QFileInfo::exists(project_path)) return {};
  switch (format) {
    case Format::ableton:
      return with_bpm(read_ableton_tempo(project_path));
    case Format::fl_studio:
      return with_bpm(read_flp_tempo(project_path));
    case Format::logic:
      return read_logic_project(project_path);
    case Format::reaper:
      return with_bpm(read_reaper_tempo(project_path));
    case Format::none:
      break;
  }
  return {};
}

StatedValues read_stated_values_reporting(const QString& project_path) {
  try {
    return read_stated_values(project_path);
  } catch (const std::exception& error) {
    print_failure_line("[!] Project File Error: ", error.what(), project_path);
  } catch (...) {
    print_failure_line("[!] Project File Error: ", "unknown error", project_path);
  }
  // The result is the same empty value as for a project that states nothing, so callers cannot
  // tell the two apart from the result alone.
  return {};
}

}  // namespace tracknook
