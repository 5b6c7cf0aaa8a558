/*
 * Defines the standard edition's identity and turns the build's settings into the service
 * constants the header declares.
 */
#include "core/config.h"

#include "build_settings.h"

namespace tracknook {

// When no catalogue path is stored yet, the legacy sources are tried in this order.
const AppConfig TRACKNOOK_CONFIG{
    .app_name = QStringLiteral("TrackNook"),
    .app_id = QStringLiteral("tracknook"),
    .settings_key = QStringLiteral("TrackNookStandard"),
    .ui_settings_key = QStringLiteral("TrackNookStandard_UI"),
    .data_folder_name = QStringLiteral("TrackNook_Standard_Data"),
    .db_filename = QStringLiteral("studio_standard.db"),
    .legacy_database_sources =
        {
            {"TrackNookAdvanced", "TrackNook_Advanced_Data", "studio_advanced.db"},
            {"TrackNookLite", "TrackNook_Lite_Data", "studio_lite.db"},
            {"TrackNook", "TrackNook_Data", "studio_index.db"},
        },
    .edition_badge = QString(),
    .enable_audio_analysis = true,
};

const QString PUBLIC_SERVICE_BASE_URL = QStringLiteral(TRACKNOOK_PUBLIC_SERVICE_BASE_URL);

// The build setting is a semicolon-separated list; empty entries are dropped, so "a;;b" gives two
// suffixes.
const QStringList ALLOWED_DOWNLOAD_HOST_SUFFIXES =
    QString::fromUtf8(TRACKNOOK_ALLOWED_DOWNLOAD_HOST_SUFFIXES).split(u';', Qt::SkipEmptyParts);

const QString QUILLORY_URL = QString::fromUtf8(TRACKNOOK_QUILLORY_URL);
const QString TONELARK_URL = QString::fromUtf8(TRACKNOOK_TONELARK_URL);

}  // namespace tracknook
