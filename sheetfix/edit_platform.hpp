// What `sheetfix --edit` needs of the system: a private file for the
// document, the user's editor run on it, and a question on the terminal.
// edit_posix.cpp or edit_windows.cpp, as CMake chooses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sheetfix {

// A new private folder (mode 0700) under $TMPDIR, else /tmp (on Windows
// the user's temporary folder), holding `fileName` (mode 0600) with
// `text`. Both go with this object, unless kept. Failures throw
// console::FatalError naming the folder or the file.
class EditFile {
 public:
  EditFile(std::string_view fileName, std::string_view text);
  ~EditFile();
  EditFile(const EditFile&) = delete;
  EditFile& operator=(const EditFile&) = delete;

  const std::string& path() const { return path_; }
  // The file and its folder stay when this goes.
  void keep() { kept_ = true; }
  // The file's text replaced by `text` (written beside it, then renamed
  // over it). False when that fails: the file is then as it was.
  bool replace(std::string_view text);

 private:
  std::string folder_;
  std::string path_;
  bool kept_ = false;
};

struct EditorOutcome {
  enum class Kind : unsigned char {
    Exited,      // with `status` (0: the user is done)
    NotStarted,  // the shell or the program could not be run: `reason`
    Killed,      // by the signal `signal`
    Ended,       // sheetfix was asked to end (`signal`: SIGHUP or SIGTERM)
  };
  Kind kind = Kind::Exited;
  int status = 0;
  int signal = 0;
  std::string reason;
};

// Runs the shell command `editor` on `file` and waits for it, the terminal
// and standard streams left to it. Meanwhile SIGINT and SIGQUIT are
// ignored, as system(3) ignores them; a hangup or SIGTERM is passed on to
// the editor and, once it has ended, comes back as Ended.
EditorOutcome runEditorProgram(const std::string& editor, const std::string& file);

// Whether `name` is a program in a folder of $PATH.
bool commandOnPath(std::string_view name);

// The editor when neither $VISUAL nor $EDITOR names one, and `editor` is
// not on the path: vi, or notepad on Windows.
std::string_view fallbackEditor();

// Standard input and standard error are a terminal: the user can be asked.
bool canAsk();

// The installed JSON Schema of the document, when there is one: beside the
// program's folder in share/sheetfix-pathtime/, or (the Windows ZIP) in
// the program's own folder.
std::optional<std::string> installedSchema();

}  // namespace sheetfix
