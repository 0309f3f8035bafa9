// sheetfix --apply run for real: the printed record piped back in leaves
// exactly what a plain load and save leaves, and a refused run leaves the
// folder as it was.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/sheetfix/character_fixture.hpp"
#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/process_wait.hpp"
#include "tmux_harness.hpp"

namespace {

using fixture::Bytes;
using fixture::Character;
using test_support::readBytes;
using test_support::writeBytes;

std::map<std::string, std::string> snapshot(const std::string& folder) {
  return test_support::snapshot(folder, test_support::ChangeTimes::Ignored);
}

class ApplyEndToEnd : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_ / name; }
  std::string run(const std::string& command, int* status) const {
    return e2e::runShell("cd '" + folder_.path() + "' && " + command, status);
  }
  static std::string sheetfix() { return e2e::binPath("sheetfix"); }

  test_support::TempFolder folder_;
};

#ifdef SPT_HAVE_JSON

// Files whose every field counts: the samples, files cut short, lists over
// their capacity, singles JSON cannot carry, and random records.
std::map<std::string, Bytes> roundTripFiles() {
  std::map<std::string, Bytes> files;
  const std::string examples = std::string(SPT_SOURCE_DIR) + "/examples/";
  for (const char* name : {"HERO", "VETERAN", "BIGLISTS"}) {
    files[name] = readBytes(examples + name + ".vok");
  }
  Bytes cut = files["VETERAN"];
  cut.resize(3000);
  files["CUT"] = cut;
  cut.resize(3);
  files["CUT3"] = cut;
  const std::uint32_t singles[] = {0x7FC00001, 0xFF800000, 0x80000000, 0x00000001};
  for (std::size_t k = 0; k < std::size(singles); ++k) {
    Character c;
    c.name = std::string("N\0\x01", 3);
    c.seed = static_cast<std::uint16_t>(100 + k);
    c.listNames = {{std::vector<std::string>(23, "a"), {}, {}, std::vector<std::string>(11, "")}};
    c.list5Entries = 52;
    c.scalarBytes[fixture::kTimeAt] = fixture::le32(singles[k]);
    c.trailerText = std::string("\0\xff", 2);
    files["SPECIAL" + std::to_string(k)] = fixture::build(c).bytes;
  }
  std::mt19937 random(23);
  for (int k = 0; k < 4; ++k) {
    Character c;
    c.seed = static_cast<std::uint16_t>(random());
    for (std::string& text : c.fixedTexts) {
      for (int n = 0; n < 6; ++n) text += static_cast<char>(random());
    }
    c.listNames[2] = std::vector<std::string>(random() % 40, std::string("\0z\xdb", 3));
    files["RANDOM" + std::to_string(k)] = fixture::build(c).bytes;
  }
  // Bytes past the layout stay, as in any save.
  Bytes tail = files["HERO"];
  tail.insert(tail.end(), {'t', 'a', 'i', 'l'});
  files["TAIL"] = tail;
  return files;
}

TEST_F(ApplyEndToEnd, PrintedRecordAppliedLeavesWhatAPlainSaveLeaves) {
  for (const auto& [name, bytes] : roundTripFiles()) {
    SCOPED_TRACE(name);
    writeBytes(path(name + ".vok"), bytes);
    writeBytes(path("PLAIN.vok"), bytes);
    int status = -1;
    run("printf '\\n' | " + sheetfix() + " PLAIN >/dev/null", &status);
    ASSERT_EQ(status, 0);
    const std::string out =
        run(sheetfix() + " --print " + name + " | " + sheetfix() + " --apply - " + name + " 2>&1",
            &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "") << "nothing on standard output or error";
    EXPECT_EQ(readBytes(path(name + ".vok")), readBytes(path("PLAIN.vok")));
    ::unlink(path(name + ".vok").c_str());
  }
}

TEST_F(ApplyEndToEnd, EditThroughAFileKeepsABackupAndClearsWhatASaveClears) {
  const Bytes hero = readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok");
  writeBytes(path("HERO.vok"), hero);
  const std::string edit = R"({"Dex": 25, "clearedOnSave": 7})";
  writeBytes(path("edit.json"), Bytes(edit.begin(), edit.end()));
  int status = -1;
  const std::string out = run(sheetfix() + " -b --apply edit.json HERO.vok", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(readBytes(path("HERO.vok~")), hero);
  const std::string printed = run(sheetfix() + " --print HERO", &status);
  EXPECT_NE(printed.find("\"Dex\": 25,"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"clearedOnSave\": 0,"), std::string::npos) << "every save clears it";
}

TEST_F(ApplyEndToEnd, RefusalLeavesTheFolderAsItWas) {
  const std::string examples = std::string(SPT_SOURCE_DIR) + "/examples/";
  writeBytes(path("HERO.vok"), readBytes(examples + "HERO.vok"));
  writeBytes(path("OLD.vok"), {1, 2, 3, 4, 5});
  writeBytes(path("EMPTY.vok"), {});
  writeBytes(path("bad.json"), {'{', '"', 'D', 'e', 'x', '"', ':', ' ', '"', '1', '"', '}'});
  writeBytes(path("good.json"), {'{', '}'});
  ::mkdir(path("dir.json").c_str(), 0755);
  ASSERT_EQ(::mkfifo(path("PIPE.vok").c_str(), 0644), 0);
  // Times long past, so that even a write within the same second shows.
  for (const std::string& name : test_support::entries(folder_.path())) {
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, path(name).c_str(), past, 0);
  }
  const std::map<std::string, std::string> before = snapshot(folder_.path());
  struct Case {
    std::string input;  // on standard input, if any
    std::string arguments;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"", "--apply bad.json HERO", 1,
       "sheetfix: bad.json: Dex: expected an integer, got a string\n"},
      {R"({"Str": 1e9, "Hits": [], "Time": 1e-50})", "-b --apply - HERO", 1,
       "sheetfix: standard input: Str: 1e9 is not an integer\n"
       "sheetfix: standard input: Hits: expected an integer, got an array\n"
       "sheetfix: standard input: Time: 1e-50 is outside the range of a single\n"},
      {R"({"Dex": 1)", "--apply - HERO", 1,
       "sheetfix: standard input: parse error at line 1, column 10: syntax error while parsing "
       "object - unexpected end of input; expected '}'\n"},
      {"", "--apply good.json NOPE", 1, "sheetfix: NOPE.vok: Doesn't exist\n"},
      {"", "--apply good.json EMPTY", 1, "sheetfix: EMPTY.vok: Doesn't exist\n"},
      {"", "--apply good.json OLD", 1, "sheetfix: OLD.vok: Incorrect version\n"},
      // At once, with no writer to wait for, as --print and the editor.
      {"", "--apply good.json PIPE", 2, "sheetfix: PIPE.vok: Illegal seek\n"},
      {"", "--apply missing.json HERO", 2, "sheetfix: missing.json: No such file or directory\n"},
      {"", "--apply dir.json HERO", 2, "sheetfix: dir.json: Is a directory\n"},
      {"", "--apply good.json", 2,
       "sheetfix: option '--apply' needs a NAME\nTry 'sheetfix --help' for more information.\n"},
      {"", "--print --apply good.json HERO", 2,
       "sheetfix: options '--print' and '--apply' exclude each other\n"
       "Try 'sheetfix --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    int status = -1;
    const std::string input = c.input.empty() ? "" : "printf '%s' '" + c.input + "' | ";
    const std::string out =
        run(input + sheetfix() + " " + c.arguments + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.err);
    EXPECT_EQ(snapshot(folder_.path()), before);
  }
}

// sheetfix run in the folder with `arguments`, its standard input `input`
// (closed here once given to it), and its standard output and error
// collected; `writer` is called once it waits in a wait of its own (for the
// document's writer), and gets the child's pid.
struct WaitedRun {
  int status = -1;
  std::string output;
  bool waited = false;  // the program was seen waiting before the writer came
};

WaitedRun runAndWriteLate(const std::string& folder, const std::vector<std::string>& arguments,
                          int input, const std::function<void()>& writer) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const std::string program = e2e::binPath("sheetfix");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(input, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(121);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(input);
  WaitedRun run;
  run.waited = test_support::waitUntilWaiting(child, 20000).has_value();
  writer();
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// A document that is a pipe is read as it comes: a FIFO whose writer opens
// it only once sheetfix waits for it, and a pipe whose data comes only once
// sheetfix waits to read it, as from <(jq ...).
TEST_F(ApplyEndToEnd, DocumentFromAPipeWaitsForItsWriter) {
  writeBytes(path("HERO.vok"), readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok"));
  ASSERT_EQ(::mkfifo(path("doc.json").c_str(), 0600), 0);
  const auto writeAll = [](int fd, const std::string& text) {
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  };
  struct Case {
    const char* name;
    bool fifo;  // else a pipe on standard input
    std::string dex;
  };
  const Case cases[] = {{"a FIFO opened late", true, "25"}, {"a pipe written late", false, "26"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document = "{\"Dex\": " + c.dex + "}\n";
    WaitedRun run;
    if (c.fifo) {
      run = runAndWriteLate(folder_.path(), {"--apply", "doc.json", "HERO"},
                            ::open("/dev/null", O_RDONLY | O_CLOEXEC), [&] {
                              // Not blocking: a reader gone early fails the open at once.
                              writeAll(::open(path("doc.json").c_str(), O_WRONLY | O_NONBLOCK),
                                       document);
                            });
    } else {
      int in[2];
      ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
      run = runAndWriteLate(folder_.path(), {"--apply", "/dev/stdin", "HERO"}, in[0],
                            [&] { writeAll(in[1], document); });
    }
    EXPECT_TRUE(run.waited) << "never seen waiting for the document";
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
    int status = -1;
    const std::string printed = this->run(sheetfix() + " --print HERO", &status);
    EXPECT_NE(printed.find("\"Dex\": " + c.dex + ","), std::string::npos) << printed;
  }
}

// A document is read only for a file that can be loaded, only to its first
// NUL, and only as far as memory lasts: each case ends at once with one line
// and leaves the file as it was, under a bound on memory that an endless
// read used to run into and abort on.
TEST_F(ApplyEndToEnd, EndlessOrBrokenDocumentsEndAtOnceWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more memory than the bound allows";
#endif
  writeBytes(path("HERO.vok"), readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok"));
  const std::map<std::string, std::string> before = snapshot(folder_.path());
  const std::string nul = ": parse error at line 1, column ";
  const std::string nulWhy = ": syntax error - a NUL byte (U+0000), which no JSON text holds\n";
  struct Case {
    std::string command;  // the program's arguments, after what feeds it
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"--apply /dev/zero HERO", 1, "sheetfix: /dev/zero" + nul + "1" + nulWhy},
      {"printf '{\"Dex\":27}\\0{garbage' | @ --apply - HERO", 1,
       "sheetfix: standard input" + nul + "11" + nulWhy},
      // NAME first: the endless document is never read.
      {"yes | @ --apply - NOPE", 1, "sheetfix: NOPE.vok: Doesn't exist\n"},
      {"yes '          ' | @ --apply - HERO", 2,
       "sheetfix: standard input: Cannot allocate memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string command = c.command.find('@') == std::string::npos ? "@ " + c.command : c.command;
    command.replace(command.find('@'), 1, sheetfix());
    int status = -1;
    EXPECT_EQ(run("ulimit -v 400000; " + command + " 2>&1 >/dev/null; echo \"status $?\"", &status),
              c.err + "status " + std::to_string(c.status) + "\n");
    EXPECT_EQ(snapshot(folder_.path()), before);
  }
}

#else

TEST_F(ApplyEndToEnd, BuildWithoutTheJsonParserSaysSoAndTouchesNothing) {
  writeBytes(path("HERO.vok"), readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok"));
  const std::map<std::string, std::string> before = snapshot(folder_.path());
  int status = -1;
  const std::string err = run("echo '{}' | " + sheetfix() + " --apply - HERO 2>&1", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("--apply is not in this build"), std::string::npos) << err;
  EXPECT_EQ(snapshot(folder_.path()), before);
  GTEST_SKIP() << "built without the JSON parser: --apply's other tests do not apply";
}

#endif

}  // namespace
