#include "sheetfix/backup.hpp"

#include <array>
#include <utility>

namespace sheetfix {

std::optional<BackupControl> parseBackupControl(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, BackupControl>, 8> kWords{{
      {"none", BackupControl::None},
      {"off", BackupControl::None},
      {"numbered", BackupControl::Numbered},
      {"t", BackupControl::Numbered},
      {"existing", BackupControl::Existing},
      {"nil", BackupControl::Existing},
      {"simple", BackupControl::Simple},
      {"never", BackupControl::Simple},
  }};
  for (const auto& [spelling, control] : kWords) {
    if (word == spelling) return control;
  }
  return std::nullopt;
}

}  // namespace sheetfix
