#include "core/database/catalogue.h"

namespace tracknook {

QString get_db_path(const AppConfig&) { throw CatalogueError("not built yet"); }
void set_db_path(const AppConfig&, const QString&) {}
void init_db(const AppConfig&) { throw CatalogueError("not built yet"); }
void reset_db_path_cache() {}

}  // namespace tracknook
