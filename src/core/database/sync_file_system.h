// The file-system calls of scan-root synchronisation, behind one small class so that tests can
// make a folder unlistable without relying on permission bits.
#pragma once

#include <QString>
#include <QStringView>
#include <filesystem>
#include <vector>

namespace tracknook {

// A path or name in the platform's own form (bytes on POSIX, UTF-16 on Windows).
using NativeString = std::filesystem::path::string_type;

// The characters that separate path components: "/" on POSIX; "\" and "/" on Windows.
QStringView path_separators();
// The separator the walk joins names with.
NativeString::value_type native_separator();

NativeString to_native(const QString& path);
QString from_native(const NativeString& path);

// The calendar year, in local time, of a time in seconds since the Unix epoch.
int local_year(double seconds);

// What the walk records of a project's file or package: its modification time (seconds since the
// Unix epoch, with fraction) and its size in bytes (0 for a folder, whose size says nothing of its
// contents).
struct FileFacts {
  double mtime = 0;
  long long size = 0;
};

// One entry of a folder listing, with the type the listing reported (no stat for plain entries).
struct ListedEntry {
  enum class Kind {
    file,         // anything that is not a folder, including a link to a file or to nothing
    folder,       // a real folder
    folder_link,  // a link to a folder: listed among the folders, never entered
  };
  NativeString name;
  Kind kind;
};

class SyncFileSystem {
 public:
  virtual ~SyncFileSystem() = default;

  // Appends the entries of folder ("." and ".." left out) in listing order. Returns false when
  // the folder cannot be listed in full; entries is then left as it was.
  virtual bool list_folder(const NativeString& folder, std::vector<ListedEntry>& entries) const;
  // Whether anything exists at path, following links.
  virtual bool exists(const NativeString& path) const;
  // Modification time and size of path (following links). Throws std::runtime_error when they
  // cannot be read.
  virtual FileFacts file_facts(const NativeString& path) const;
};

}  // namespace tracknook
