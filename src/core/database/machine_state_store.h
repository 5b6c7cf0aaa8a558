// What this machine has of the catalogue's plugins and samples: the installed plugins found by
// the last check, and the states of every project's plugins and samples recomputed from them.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/database/connection.h"
#include "core/machine/plugin_inventory.h"
#include "core/machine/sample_resolution.h"

namespace tracknook {

// Replaces the stored inventory with these plugins.
void store_plugin_inventory(Connection& conn, const std::vector<InstalledPlugin>& plugins);
// The stored inventory; none before the first check (then no plugin is known to be missing).
std::optional<std::vector<InstalledPlugin>> stored_plugin_inventory(Connection& conn);

// Checks every project's plugins against the inventory and its samples on disk, and writes the
// projects whose states changed, each in its own short transaction; returns how many changed.
// Stops between projects when interrupted() says so.
int refresh_machine_states(
    const QString& db_path, const PluginInventory& inventory,
    const std::function<bool(const QString&)>& is_file = sample_file_exists,
    const std::function<bool()>& interrupted = [] { return false; });

}  // namespace tracknook
