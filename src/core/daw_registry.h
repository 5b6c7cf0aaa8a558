// The seven recognised DAW project formats and the rules that go with them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/version.h"

namespace tracknook {

inline const QString TESTED = QStringLiteral("tested");
inline const QString BETA = QStringLiteral("beta");

struct DawDefinition {
  const QString key;
  const QString display_name;
  const QStringList extensions;
  const bool directory_package;
  const QString support_status;
  const int folder_parent_levels;
  const QStringList backup_path_fragments;
  const QStringList backup_path_names;
  const QStringList backup_filename_suffixes;
  const QString audio_policy;
  const QStringList audio_locations;
  const bool allow_generic_single_project_audio;

  // display_name, followed by " (Beta)" for a beta format.
  QString ui_name() const;
};

extern const std::vector<DawDefinition> DAW_REGISTRY;
extern const QStringList PROJECT_EXTENSIONS;

const DawDefinition* definition_for_key(const QString& key);
// item is a file or folder name (not a path); is_directory is absent when the caller does not say.
const DawDefinition* definition_for_item(const QString& item,
                                         std::optional<bool> is_directory = std::nullopt);
// root is the path of the folder that contains the entry named name.
bool is_backup_project(const DawDefinition& definition, const QString& root, const QString& name);
// How paths are read: POSIX ("/" only) or Windows ("\\" and "/", drives and shares).
enum class PathRules { posix, windows };
inline constexpr PathRules NATIVE_PATH_RULES = IS_WINDOWS ? PathRules::windows : PathRules::posix;

// The grouping folder's name, or "-" when it is the scan root itself or a file-system root (a
// drive or a share on Windows).
QString project_parent_name(const DawDefinition& definition, const QString& project_path,
                            const QString& scan_root, PathRules rules = NATIVE_PATH_RULES);
QString display_name_for_key(const QString& key);
QStringList tested_display_names();
QStringList beta_display_names();

// Lexical normalisation: repeated separators and "." collapsed, ".." resolved against the segment
// before it; on Windows "/" becomes "\". No file-system access.
QString normalize_path_lexically(const QString& path, PathRules rules = NATIVE_PATH_RULES);

}  // namespace tracknook
