// The whole of a file that is not a character file (a document to apply,
// the text an editor left), read through the file-system primitives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheetfix/storage/file_system.hpp"

namespace sheetfix {

// Every byte of `name`, read in chunks; failures throw console::FatalError
// naming it.
std::vector<std::uint8_t> readWholeFile(const std::string& name,
                                        FileSystem& files = systemFileSystem());

}  // namespace sheetfix
