/*
 * Counts nested holds on termination, so that one console::TerminationHold lives from the first
 * hold to the matching last release; pending and dismiss go straight to its static functions.
 */
#include "sheetfix/storage/file_system.hpp"

#include <memory>

#include "console/platform/platform.hpp"

namespace sheetfix {

void FileSystem::holdTermination() {
  if (holdDepth_++ == 0) hold_ = std::make_unique<console::TerminationHold>();
}

int FileSystem::pendingTermination() { return console::TerminationHold::pending(); }

int FileSystem::dismissTermination() { return console::TerminationHold::dismiss(); }

void FileSystem::releaseTermination() {
  if (--holdDepth_ == 0) hold_.reset();
}

}  // namespace sheetfix
