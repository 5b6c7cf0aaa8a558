// The status and context label lists, and preferences kept with the catalogue.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/config.h"

namespace tracknook {

class Connection;

inline const QStringList DEFAULT_STATUS_OPTIONS = {
    "Demo", "Creating", "Producing", "Mixing", "Mastering", "Release Prep", "Released", "Archived"};
inline const QStringList DEFAULT_CONTEXT_OPTIONS = {"Personal", "Client", "Collaboration",
                                                    "Commission", "Other"};
inline const QStringList& DEFAULT_TYPE_OPTIONS = DEFAULT_CONTEXT_OPTIONS;

// category is "status" or "type"; anything else throws std::invalid_argument.
QStringList get_option_labels(const AppConfig& config, const QString& category);
void set_option_labels(const AppConfig& config, const QString& category, const QStringList& labels);
std::optional<QString> get_app_preference(const AppConfig& config, const QString& key,
                                          const std::optional<QString>& default_value = {});
void set_app_preference(const AppConfig& config, const QString& key, const QString& value);

// Trimmed, not empty, not "-", unique under full case folding; the first of equals wins.
QStringList _normalize_option_labels(const QStringList& labels);

// Steps of init_db, run on its connection and inside its transaction.
void _migrate_label_semantics_once(Connection& conn);
void _seed_option_labels(Connection& conn);

}  // namespace tracknook
