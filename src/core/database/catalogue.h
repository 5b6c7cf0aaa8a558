// Where the catalogue lives, its schema and the start-up upgrades.
#pragma once

#include <QString>
#include <stdexcept>

#include "core/config.h"

namespace tracknook {

// Raised when the catalogue cannot be located, created, opened or upgraded.
class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The edition's catalogue path, resolved (and stored) on the first call of the process.
QString get_db_path(const AppConfig& config);
// Stores new_path as the edition's catalogue path; neither creates nor copies the file.
void set_db_path(const AppConfig& config, const QString& new_path);
// Makes sure the catalogue exists with the full schema and runs the upgrade steps.
void init_db(const AppConfig& config);
// The same for the catalogue file at path, whatever location is stored (a move prepares its
// destination with it before switching to it).
void init_db(const AppConfig& config, const QString& path);

// Forgets the process-wide location cache (tests start each case from a clean process state).
void reset_db_path_cache();

}  // namespace tracknook
