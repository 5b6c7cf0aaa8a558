// The audio-file name rules: normalisation, name matching, export markers and dates.
// The input is two names separated by the first zero byte: a file name and a project name.
#include <QDate>

#include "audio/audio_source_internal.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = fuzz::bytes(data, size);
  const qsizetype split = input.indexOf('\0');
  const QString file_name = QString::fromUtf8(split < 0 ? input : input.left(split));
  const QString project_name = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));

  const QString stem = _normalize_name(file_name);
  const QString project = _normalize_name(project_name);
  // Words joined by single spaces, nothing around them.
  require(!stem.startsWith(u' ') && !stem.endsWith(u' ') && !stem.contains(u"  "),
          "normalised form");

  if (const auto priority = _project_name_priority(stem, project)) {
    require(*priority == 0 || *priority == 1, "name priority");
    require(*priority != 0 || stem == project, "exact match");
  }
  _export_marker_priority(stem);
  _matches_any_project(stem, {project});
  _contains_name(stem, project);

  if (const auto date = _date_from_filename(file_name)) {
    const int year = *date / 10000;
    const int month = *date / 100 % 100;
    const int day = *date % 100;
    require(QDate(year, month, day).isValid(), "a real date");
  }
  return 0;
}
