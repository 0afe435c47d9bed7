/*
 * Runs an operation behind a catch-all and sorts what escapes it by exception type to choose the
 * message.
 */
#include "report_failures.h"

#include <new>

#include "texts.h"

bool RunReported(Platform& platform, const std::function<void()>& operation) {
  try {
    operation();
    return true;
  } catch (...) {
    ShowCurrentFailure(platform);
  }
  return false;
}

void ShowCurrentFailure(Platform& platform) {
  try {
    // Rethrows the exception the caller is handling; with none being handled, this ends in
    // std::terminate.
    throw;
  } catch (const FileError& error) {
    platform.ShowFileError(error);
  } catch (const std::bad_alloc&) {
    platform.ShowFailure(texts::kOutOfMemory);
  } catch (...) {
    platform.ShowFailure(texts::kUnexpectedFailure);
  }
}
