/*
 * Words the error lines and sends them to the report's stream. failure and outOfMemory only choose
 * the text and pass it to complain, which writes it and hands the status back, so a caller can
 * report and return in one statement.
 */
#include "sheetfix/report.hpp"

#include <cerrno>

#include "console/cli.hpp"

namespace sheetfix {

int ErrorReport::complain(std::string_view what, int status) const {
  console::writeWhole(err_, std::string(programName_) + ": " + std::string(what) + "\n");
  return status;
}

int ErrorReport::failure(const console::FatalError& error, const std::string& quotedName) const {
  return complain(error.detail().empty()
                      ? quotedName + ": " + std::string(console::errorText(error.number()))
                      : error.detail(),
                  console::kExitFatal);
}

int ErrorReport::outOfMemory(const std::string& quotedName) const {
  return complain(quotedName + ": " + console::systemReason(ENOMEM), console::kExitFatal);
}

std::string heldSignalNote(int signal) {
  return "saved; the end (" + console::signalName(signal) + ") came while saving and waited for it";
}

}  // namespace sheetfix
