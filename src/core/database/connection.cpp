#include "core/database/connection.h"

#include <sqlite3.h>

#include <QChar>
#include <cctype>

namespace tracknook {
namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;

// The statements before which a transaction is begun implicitly.
bool is_data_change(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
    ++i;
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
  return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE";
}

}  // namespace

Connection::Connection(const QString& db_path)
    : db_(db_path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, BUSY_TIMEOUT_MS) {}

SQLite::Statement Connection::prepare(const std::string& sql) {
  if (!in_transaction() && is_data_change(sql)) db_.exec("BEGIN");
  return SQLite::Statement(db_, sql);
}

bool Connection::in_transaction() const {
  return sqlite3_get_autocommit(db_.getHandle()) == 0;
}

void Connection::commit() {
  db_.exec("COMMIT");
}

void Connection::rollback() {
  try {
    db_.exec("ROLLBACK");
  } catch (const SQLite::Exception&) {
    // SQLite may already have rolled back by itself (for example after a full disk).
  }
}

QString column_text(SQLite::Statement& statement, int index) {
  const SQLite::Column column = statement.getColumn(index);
  if (column.isNull()) return QString();
  return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

}  // namespace tracknook
