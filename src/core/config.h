// The edition's fixed identity and the update service's deployment settings.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tracknook {

// An older edition whose catalogue may be imported once.
struct LegacyDatabaseSource {
  QString settings_key;
  QString folder_name;
  QString file_name;
};

// Immutable description of one edition of the program.
struct AppConfig {
  const QString app_name;
  const QString app_id;
  const QString settings_key;
  const QString ui_settings_key;
  const QString data_folder_name;
  const QString db_filename;
  const std::vector<LegacyDatabaseSource> legacy_database_sources;
  const QString edition_badge;
  const bool enable_audio_analysis;
};

// The standard edition, the only one the entry point starts.
extern const AppConfig TRACKNOOK_CONFIG;

// Organisation name of every per-user settings store.
inline constexpr char SETTINGS_ORGANIZATION[] = "Studio";

// Base address of the update service, without a trailing slash (a build setting).
extern const QString PUBLIC_SERVICE_BASE_URL;
// Host-name suffixes a download link may use (a build setting).
extern const QStringList ALLOWED_DOWNLOAD_HOST_SUFFIXES;

// The maker's web page and that of Tonelark, another of its products (build settings, https).
extern const QString QUILLORY_URL;
extern const QString TONELARK_URL;

}  // namespace tracknook
