// Moving the catalogue to another place while the program runs: a consistent copy, a destination
// proven usable before it is adopted, and the previous location kept on any failure.
#pragma once

#include <QString>

#include "core/config.h"

namespace tracknook {

enum class MoveDestination {
  same_place,  // another spelling of the current catalogue's place: nothing to move
  free,        // nothing there yet: the catalogue is copied
  existing,    // something is there already: it is used as it is, nothing is copied
};

MoveDestination classify_move_destination(const QString& current_path, const QString& new_path);

// Copies the catalogue at source to target, which must not exist yet. The copy is taken with
// SQLite's backup API under one read transaction, so it holds exactly what was committed (a writer
// in the middle of a commit is waited for up to the busy wait); it is written under a temporary
// name in target's folder, prepared with init_db, given the source's modification time and
// permission bits, and only then renamed to target. Throws CatalogueError; a failed copy leaves
// nothing behind.
void copy_catalogue_consistently(const AppConfig& config, const QString& source,
                                 const QString& target);

// Makes new_path the edition's catalogue. When nothing is there, the current catalogue is copied
// (or, when its file is missing, a new one is created); an existing file is prepared in place with
// init_db. Only once that has succeeded is new_path stored with set_db_path. Throws
// CatalogueError, and the previous location stays in force. The caller makes sure no background
// worker writes to the current catalogue meanwhile.
void move_catalogue(const AppConfig& config, const QString& new_path);

}  // namespace tracknook
