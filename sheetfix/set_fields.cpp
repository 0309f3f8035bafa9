/*
 * Sets fields by handing applyToFile a callback that builds the document from the record and the
 * assignments.
 */
#include "sheetfix/set_fields.hpp"

#include <vector>

#include "sheetfix/apply.hpp"
#ifdef SPT_HAVE_JSON
#include "sheetfix/json/set_document.hpp"
#endif

namespace sheetfix {

int setFields(std::string_view programName, std::span<const std::string> assignments,
              std::string_view typedName, const BackupPolicy& backup, std::FILE* err,
              std::FILE* dryRun) {
  const auto make = [assignments](const CharacterRecord& record, std::string& document) {
#ifdef SPT_HAVE_JSON
    return setDocument(record, assignments, document);
#else
    (void)record, (void)document;
    return std::vector<std::string>{};
#endif
  };
  // The label follows the assignments, not dryRun: a dry run with assignments still reports as
  // --set.
  return applyToFile(programName, assignments.empty() ? "--dry-run" : "--set", make, typedName,
                     backup, err, dryRun);
}

}  // namespace sheetfix
