/*
 * Turns failures into FatalError exceptions and supplies the words that describe them. A failed
 * file operation enters with its errno, which is mapped to an error number and also kept as a
 * readable detail; other failures enter with the number itself. When the exception is reported,
 * the number becomes a message and the source position a short code.
 */
#include "console/core/errors.hpp"

#include "console/core/quoting.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace console {

std::string_view errorText(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kTypeMismatch: return "Type mismatch";
    case kOutOfStringSpace: return "Out of string space";
    case kFileNotFound: return "File not found";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    // Console::run's number for unexpected exceptions, 51, has no case and ends here.
    default: return "Unprintable error";
  }
}

int errorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kPermissionDenied;
    case ENOSPC:
#ifdef EDQUOT  // not on Windows
    case EDQUOT:
#endif
    case EFBIG: return kDiskFull;
    case EIO: return kDeviceIoError;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG:
    case EILSEQ: return kBadFileName;
    case ENOTDIR:
    case ELOOP: return kPathNotFound;
    case ENOMEM: return kOutOfMemory;
    case ENXIO:
    case ENODEV:
    case EAGAIN: return kDiskNotReady;
    // Any errno not listed, such as EISDIR, becomes error 75.
    default: return kPathFileAccessError;
  }
}

std::string codeLocation(CodeSite site) {
  const char* base = site.file;
  for (const char* p = site.file; *p != '\0'; ++p) {
    // Keeping only what follows the last slash makes the digest independent of the directory the
    // source was built from.
    if (*p == '/') base = p + 1;
  }
  // FNV-1a, folded to 16 bits: stable across builds and load addresses.
  std::uint32_t hash = 2166136261u;
  for (const char* p = base; *p != '\0'; ++p) {
    hash ^= static_cast<unsigned char>(*p);
    hash *= 16777619u;
  }
  const unsigned segment = ((hash >> 16) ^ hash) & 0xFFFFu;
  // Lines past 65535 wrap to stay at four digits: 70000 shows as 1170.
  const unsigned offset = static_cast<unsigned>(site.line) & 0xFFFFu;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

// Handing out data() as a C string works only because errorText returns views of whole string
// literals, which end in a null.
const char* FatalError::what() const noexcept { return errorText(number_).data(); }

void raiseFatal(int number, const char* file, int line) {
  throw FatalError(number, CodeSite{file, line});
}

std::string systemReason(int err) {
  // The messages stay in the C locale's words: only LC_CTYPE is set.
  const char* reason = std::strerror(err);
  // The result is a std::string, so the text is copied before another strerror call can overwrite
  // it.
  return reason != nullptr ? reason : "error " + std::to_string(err);
}

void raiseFileError(int err, std::string_view name, const char* file, int line) {
  throw FatalError(errorNumberFromErrno(err), CodeSite{file, line},
                   quoteFileName(name) + ": " + systemReason(err));
}

}  // namespace console
