/*
 * Implements the walk's file-system calls for POSIX systems. list_folder reads a folder with
 * readdir and trusts the type each entry reports, calling stat only for entries reported as a link
 * or of unknown type. exists and file_facts call stat and so follow links. Names pass between
 * bytes and QString through QFile's encodeName and decodeName.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "core/database/sync_file_system.h"

namespace tracknook {
namespace {

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The type of an entry whose listing said "link" or "unknown": one stat, only for those.
ListedEntry::Kind kind_by_stat(int folder_fd, const char* name, bool known_link) {
  struct stat st;
  // With an unknown type, an lstat first tells a real folder or a non-link from a link; an entry
  // it cannot read is counted as a file.
  if (!known_link) {
    if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return ListedEntry::Kind::file;
    if (S_ISDIR(st.st_mode)) return ListedEntry::Kind::folder;
    if (!S_ISLNK(st.st_mode)) return ListedEntry::Kind::file;
  }
  // Follows the link: a link to a folder becomes folder_link, while a link to a file or to nothing
  // stays a file.
  if (::fstatat(folder_fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode))
    return ListedEntry::Kind::folder_link;
  return ListedEntry::Kind::file;
}

}  // namespace

QStringView path_separators() {
  return u"/";
}

NativeString::value_type native_separator() {
  return '/';
}

NativeString to_native(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString from_native(const NativeString& path) {
  return QFile::decodeName(QByteArray::fromRawData(path.data(), qsizetype(path.size())));
}

int local_year(double seconds) {
  // Floor rather than truncation, so a time before the epoch such as -0.5 goes to second -1, not
  // 0.
  const time_t whole = time_t(std::floor(seconds));
  struct tm local;
  if (!::localtime_r(&whole, &local))
    throw std::runtime_error("cannot convert a modification time to local time");
  return local.tm_year + 1900;
}

bool SyncFileSystem::list_folder(const NativeString& folder,
                                 std::vector<ListedEntry>& entries) const {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  const int fd = ::dirfd(dir);
  // Marks where this listing's entries begin, so that a failed read removes only them and leaves
  // entries as the caller passed it.
  const size_t first = entries.size();
  bool complete = true;
  for (;;) {
    // readdir returns null both at the end and on error; only errno, cleared first, tells the two
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      complete = errno == 0;
      break;
    }
    if (is_dot_or_dot_dot(entry->d_name)) continue;
    ListedEntry::Kind kind = ListedEntry::Kind::file;
    if (entry->d_type == DT_DIR)
      kind = ListedEntry::Kind::folder;
    else if (entry->d_type == DT_LNK)
      kind = kind_by_stat(fd, entry->d_name, true);
    else if (entry->d_type == DT_UNKNOWN)
      kind = kind_by_stat(fd, entry->d_name, false);
    entries.push_back({entry->d_name, kind});
  }
  ::closedir(dir);
  if (!complete) entries.resize(first);
  return complete;
}

bool SyncFileSystem::exists(const NativeString& path) const {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

FileFacts SyncFileSystem::file_facts(const NativeString& path) const {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    throw std::runtime_error("cannot read the modification time of '" + path +
                             "': " + std::strerror(error));
  }
#ifdef __APPLE__
  const timespec& time = st.st_mtimespec;
#else
  const timespec& time = st.st_mtim;
#endif
  // For example, tv_sec 100 and tv_nsec 500000000 give 100.5 seconds.
  return {double(time.tv_sec) + double(time.tv_nsec) * 1e-9,
          S_ISDIR(st.st_mode) ? 0 : static_cast<long long>(st.st_size)};
}

}  // namespace tracknook
