// The renderer's system layer on Windows. Paths are the program's arguments
// in the ANSI code page, as the library opens them, hence the ...A
// functions.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform.h"

namespace dorvil_cli {
namespace platform {

namespace {

// The errno a Win32 error stands for, so that messages are worded as the C
// runtime words them.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

FileStatus failed(int error) {
  FileStatus file;
  file.kind = FileKind::Failed;
  file.error = error;
  return file;
}

// Opens what `path` names only to look at it: no access asked, nothing
// locked, and a directory opens too.
HANDLE openToInspect(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileStatus fromHandle(HANDLE handle) {
  FileStatus file;
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return failed(errnoOf(GetLastError()));
  if (type != FILE_TYPE_DISK) {
    file.kind = FileKind::Other;
    return file;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return failed(errnoOf(GetLastError()));
  file.kind =
      information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Directory : FileKind::Regular;
  file.device = information.dwVolumeSerialNumber;
  file.index = static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  return file;
}

// \\.\NAME (or //./NAME) is a device, a named pipe among them. It is not
// opened to be looked at: opening a pipe would connect to it.
bool isDevicePath(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  return path.size() >= 4 && separator(path[0]) && separator(path[1]) && path[2] == '.' && separator(path[3]);
}

}  // namespace

FileStatus statusOfPath(const std::string& path) {
  FileStatus file;
  if (isDevicePath(path)) {
    file.kind = FileKind::Other;
    return file;
  }
  // A device such as NUL or CON may be named without \\.\ in front; only
  // the opened handle tells it from a file.
  const HANDLE handle = openToInspect(path);
  if (handle == INVALID_HANDLE_VALUE) {
    file.error = errnoOf(GetLastError());
    file.kind = file.error == ENOENT ? FileKind::Missing : FileKind::Failed;
    return file;
  }
  file = fromHandle(handle);
  CloseHandle(handle);
  return file;
}

FileStatus statusOfStandardStream(StandardStream stream) {
  const HANDLE handle =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream == StandardStream::Input ? stdin : stdout)));
  if (handle == INVALID_HANDLE_VALUE) return failed(EBADF);
  return fromHandle(handle);
}

LinkResolution resolveLink(const std::string& path, std::string& resolved) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return LinkResolution::NotALink;
  }
  const HANDLE handle = openToInspect(path);
  if (handle == INVALID_HANDLE_VALUE) return LinkResolution::Dangling;
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::vector<char> target(GetFinalPathNameByHandleA(handle, nullptr, 0, flags) + 1);
  const DWORD length =
      GetFinalPathNameByHandleA(handle, target.data(), static_cast<DWORD>(target.size()), flags);
  CloseHandle(handle);
  // A link whose target cannot be named is written through, as one to
  // nowhere is, rather than replaced by a file.
  if (length == 0 || length >= target.size()) return LinkResolution::Dangling;
  resolved.assign(target.data(), length);
  return LinkResolution::Resolved;
}

int writeAccessError(const std::string& path) {
  return _access(path.c_str(), 2) == 0 ? 0 : errno;
}

// Windows files have no permission bits: who may do what with a file is in
// its access control list, which a new file takes from its directory. The
// temporary file beside OUTPUT gets that list as a new OUTPUT would, and it
// is what the page carries when it replaces a file, so there is nothing to
// compute, set or copy.
Permissions newFilePermissions() {
  return 0;
}

std::string createTemporaryFile(const std::string& pattern, Permissions) {
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) return std::string();
  _close(descriptor);
  return std::string(path.data());
}

// rename does not replace an existing file on Windows.
int replaceFile(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : errnoOf(GetLastError());
}

namespace {

// The file to remove on interruption; the handler runs on a thread of its
// own, so the path is kept where it can read it without allocating.
char interruptedFile[MAX_PATH * 4 + 1];
volatile LONG interruptedFileSet = 0;

BOOL WINAPI removeOnControlEvent(DWORD) {
  if (interruptedFileSet) DeleteFileA(interruptedFile);
  // Not handled: the next handler (the default one) ends the program.
  return FALSE;
}

}  // namespace

void removeOnInterruption(const std::string& path) {
  static bool installed = false;
  interruptedFileSet = 0;
  if (path.empty() || path.size() >= sizeof interruptedFile) return;
  path.copy(interruptedFile, path.size());
  interruptedFile[path.size()] = '\0';
  interruptedFileSet = 1;
  if (!installed) installed = SetConsoleCtrlHandler(removeOnControlEvent, TRUE) != 0;
}

std::string temporaryDirectory() {
  char directory[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof directory, directory);
  if (length == 0 || length >= sizeof directory) return ".";
  while (length > 1 && (directory[length - 1] == '\\' || directory[length - 1] == '/')) --length;
  return std::string(directory, length);
}

void useBinaryMode(std::FILE* stream) {
  _setmode(_fileno(stream), _O_BINARY);
}

// A console only: the C runtime's isatty also says yes for NUL, which is a
// character device as well.
bool standardErrorIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform
}  // namespace dorvil_cli
