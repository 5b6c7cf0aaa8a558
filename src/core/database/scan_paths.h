// The scan roots as the folders dialog lists, adds and removes them. Each call is one short
// transaction on its own connection.
#pragma once

#include <QString>
#include <QStringList>

namespace tracknook::catalogue {

// Every scan root, in the catalogue's order.
QStringList scan_roots(const QString& db_path);
// Adds a root that has never been synchronised; a root already listed stays as it is.
void add_scan_root(const QString& db_path, const QString& root);
// Forgets the root and the projects under it, keeping their values as departed.
void remove_scan_root(const QString& db_path, const QString& root);

}  // namespace tracknook::catalogue
