/*
 * Joins a prefix, the shortened path and a suffix picked by the failure's kind into one message,
 * and shows it.
 */
#include "cannot_open.h"

#include "texts.h"

std::string ShownPath(const std::string& path) {
  // Searching from position 0 can match only at the start, so ".\data\A.pac" becomes "data\A.pac"
  // and other paths stay whole.
  return path.rfind(".\\", 0) == 0 ? path.substr(2) : path;
}

bool ShowCannotOpen(Platform& platform, const std::string& path, FileErrorKind why) {
  const bool not_permitted = why == FileErrorKind::AccessDenied;
  std::string text = texts::kCannotOpenForWritingPrefix.str() + ShownPath(path);
  if (not_permitted)
    text += texts::kNoWriteAccessSuffix.str();
  else if (why == FileErrorKind::NotAFile || why == FileErrorKind::Link)
    text += texts::kNotAFileSuffix.str();
  else if (why == FileErrorKind::ReadOnlyFile)
    text += texts::kReadOnlySuffix.str();
  else
    text += texts::kCannotOpenForWritingSuffix.str();
  platform.Message(text);
  return not_permitted;
}
