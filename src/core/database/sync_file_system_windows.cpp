#include <windows.h>

#include <QString>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string_view>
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

// FindFirstFileExW gives every entry's attributes with the listing, so no entry costs a query of
// its own. A folder that is a name-surrogate reparse point (a symbolic link or a directory
// junction; IsReparseTagNameSurrogate on the tag in dwReserved0) stands for another place and is
// never entered. Other reparse points, such as cloud-file placeholders, are real folders.
bool SyncFileSystem::list_folder(const NativeString& folder,
                                 std::vector<ListedEntry>& entries) const {
  NativeString pattern = folder;
  if (pattern.empty() || (pattern.back() != L'\\' && pattern.back() != L'/')) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE search =
      ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
  // A drive root has no "." entry, so an empty one reports that nothing matched.
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  const size_t first = entries.size();
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    ListedEntry::Kind kind = ListedEntry::Kind::file;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                        IsReparseTagNameSurrogate(data.dwReserved0);
      kind = link ? ListedEntry::Kind::folder_link : ListedEntry::Kind::folder;
    }
    entries.push_back({NativeString(name), kind});
  } while (::FindNextFileW(search, &data));
  const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
  ::FindClose(search);
  if (!complete) entries.resize(first);
  return complete;
}

bool SyncFileSystem::exists(const NativeString& path) const {
  std::error_code error;
  return fs::exists(fs::path(path), error);
}

// CreateFileW follows a link to its target, as stat does elsewhere; FILE_FLAG_BACKUP_SEMANTICS
// lets it open a folder (a .logicx package is one), and asking only for the attributes leaves a
// file that another program holds open readable.
FileFacts SyncFileSystem::file_facts(const NativeString& path) const {
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info) != 0;
  const DWORD error = ::GetLastError();
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!read)
    throw std::runtime_error("cannot read the modification time of '" +
                             from_native(path).toStdString() +
                             "': " + std::system_category().message(int(error)));
  // A FILETIME counts 100-nanosecond ticks since 1601-01-01 UTC.
  constexpr long long TICKS_BEFORE_UNIX_EPOCH = 116444736000000000LL;
  const FILETIME& written = info.ftLastWriteTime;
  const long long ticks =
      (static_cast<long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const long long size =
      folder ? 0 : (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return {double(ticks - TICKS_BEFORE_UNIX_EPOCH) / 1e7, size};
}

}  // namespace tracknook
