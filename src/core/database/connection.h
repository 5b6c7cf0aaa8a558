// The one way into the catalogue: a scoped connection that commits on normal exit, rolls back
// when an exception leaves, and closes in both cases.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace tracknook {

// A connection with the catalogue's defaults: rollback journal, a 5-second busy wait polled every
// millisecond, and a transaction begun implicitly before the first data-changing statement
// (INSERT, UPDATE, DELETE, REPLACE). Reads outside a transaction open none; schema statements
// take effect at once.
class Connection {
 public:
  explicit Connection(const QString& db_path);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Prepares a statement; a data-changing one begins the transaction first when none is open.
  SQLite::Statement prepare(const std::string& sql);

  // Prepares, binds every argument in order and runs a statement; returns the changed row count.
  template <class... Args>
  int exec(const std::string& sql, const Args&... args) {
    SQLite::Statement statement = prepare(sql);
    bind_all(statement, args...);
    return statement.exec();
  }

  bool in_transaction() const;
  void commit();
  void rollback();

  SQLite::Database& database() { return db_; }

  template <class... Args>
  static void bind_all(SQLite::Statement& statement, const Args&... args) {
    int index = 1;
    (bind_one(statement, index++, args), ...);
  }

 private:
  static void bind_one(SQLite::Statement& s, int i, const QString& v) {
    s.bind(i, v.toStdString());
  }
  static void bind_one(SQLite::Statement& s, int i, const char* v) { s.bind(i, v); }
  static void bind_one(SQLite::Statement& s, int i, const std::string& v) { s.bind(i, v); }
  static void bind_one(SQLite::Statement& s, int i, int v) { s.bind(i, v); }
  static void bind_one(SQLite::Statement& s, int i, long long v) {
    s.bind(i, static_cast<int64_t>(v));
  }
  static void bind_one(SQLite::Statement& s, int i, double v) { s.bind(i, v); }
  static void bind_one(SQLite::Statement& s, int i, std::nullptr_t) { s.bind(i); }
  static void bind_one(SQLite::Statement& s, int i, const std::optional<QString>& v) {
    if (v)
      bind_one(s, i, *v);
    else
      s.bind(i);
  }

  SQLite::Database db_;
  std::chrono::steady_clock::time_point first_busy_try_;  // of the current wait for a lock
};

// Text of a column (NULL reads as an empty text).
QString column_text(SQLite::Statement& statement, int index);

// Runs fn(Connection&) in a scope on the catalogue at db_path: commit when fn returns, rollback
// and rethrow when it throws; the connection is closed before open_db returns either way.
template <class Fn>
decltype(auto) open_db(const QString& db_path, Fn&& fn) {
  Connection connection(db_path);
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Fn, Connection&>>) {
      std::forward<Fn>(fn)(connection);
      if (connection.in_transaction()) connection.commit();
    } else {
      auto result = std::forward<Fn>(fn)(connection);
      if (connection.in_transaction()) connection.commit();
      return result;
    }
  } catch (...) {
    if (connection.in_transaction()) connection.rollback();
    throw;
  }
}

}  // namespace tracknook
