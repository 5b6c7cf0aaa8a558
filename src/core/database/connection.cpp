#include "core/database/connection.h"

#include <sqlite3.h>

#include <QChar>
#include <cctype>
#include <chrono>
#include <thread>

namespace tracknook {
namespace {

constexpr auto BUSY_TIMEOUT = std::chrono::milliseconds(5000);

// Waits for a lock another connection holds, trying again every millisecond (SQLite's own wait
// backs off to 100 ms steps, so a write could wait several times longer than the lock was held)
// and giving up after BUSY_TIMEOUT.
int wait_while_busy(void* state, int count) {
  auto& first_try = *static_cast<std::chrono::steady_clock::time_point*>(state);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) first_try = now;
  if (now - first_try >= BUSY_TIMEOUT) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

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
    : db_(db_path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
  sqlite3_busy_handler(db_.getHandle(), wait_while_busy, &first_busy_try_);
}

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
