#include <QString>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "core/database/sync_file_system.h"

namespace tracknook {

namespace fs = std::filesystem;

// The stored root may use "/" while the walk joins names with "\".
QStringView path_separators() {
  return u"\\/";
}

NativeString::value_type native_separator() {
  return L'\\';
}

NativeString to_native(const QString& path) {
  return path.toStdWString();
}

QString from_native(const NativeString& path) {
  return QString::fromStdWString(path);
}

int local_year(double seconds) {
  const __time64_t whole = __time64_t(std::floor(seconds));
  struct tm local;
  if (_localtime64_s(&local, &whole) != 0)
    throw std::runtime_error("cannot convert a modification time to local time");
  return local.tm_year + 1900;
}

bool SyncFileSystem::list_folder(const NativeString& folder,
                                 std::vector<ListedEntry>& entries) const {
  std::error_code error;
  fs::directory_iterator it(fs::path(folder), error);
  const size_t first = entries.size();
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    // The iterator's cached type answers without a stat, except for links.
    const fs::directory_entry& entry = *it;
    std::error_code type_error;
    ListedEntry::Kind kind = ListedEntry::Kind::file;
    if (entry.is_symlink(type_error)) {
      if (entry.is_directory(type_error)) kind = ListedEntry::Kind::folder_link;
    } else if (entry.is_directory(type_error)) {
      kind = ListedEntry::Kind::folder;
    }
    entries.push_back({entry.path().filename().native(), kind});
  }
  if (error) {
    entries.resize(first);
    return false;
  }
  return true;
}

bool SyncFileSystem::exists(const NativeString& path) const {
  std::error_code error;
  return fs::exists(fs::path(path), error);
}

double SyncFileSystem::modification_time(const NativeString& path) const {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(fs::path(path), error);
  if (error)
    throw std::runtime_error("cannot read the modification time of '" +
                             from_native(path).toStdString() + "': " + error.message());
  const auto since_epoch =
      std::chrono::clock_cast<std::chrono::system_clock>(time).time_since_epoch();
  return std::chrono::duration<double>(since_epoch).count();
}

}  // namespace tracknook
