#include "tmux_harness.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

std::string shellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

void writeWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Runs argv[0] from PATH with stdout collected; stderr stays the test's.
std::string runCapture(const std::vector<std::string>& args, int* status) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string output;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = read(fds[0], buffer.data(), buffer.size());
    if (n > 0) {
      output.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (status != nullptr) *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return output;
}

// SGR colour index (ANSI order: black red green yellow blue magenta cyan
// white) to the text-mode colour number of the same meaning.
constexpr std::array<int, 8> kAnsiToTextMode = {0, 4, 2, 6, 1, 5, 3, 7};

int extendedColour(const std::vector<int>& params, std::size_t& i) {
  // 38;5;n or 38;2;r;g;b (the same for 48).
  if (i + 1 < params.size() && params[i + 1] == 5 && i + 2 < params.size()) {
    const int n = params[i + 2];
    i += 2;
    if (n >= 0 && n < 8) return kAnsiToTextMode[static_cast<std::size_t>(n)];
    if (n >= 8 && n < 16) return kAnsiToTextMode[static_cast<std::size_t>(n - 8)] + 8;
    return -1;
  }
  if (i + 1 < params.size() && params[i + 1] == 2) {
    i += 4;
    return -1;
  }
  return -1;
}

void applySgr(std::string_view paramText, Cell& state) {
  std::vector<int> params;
  int value = 0;
  bool any = false;
  for (char c : paramText) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      params.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  params.push_back(any ? value : 0);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      state.fg = 7;
      state.bg = 0;
      state.blink = false;
    } else if (p == 5 || p == 6) {
      state.blink = true;
    } else if (p == 25) {
      state.blink = false;
    } else if (p >= 30 && p <= 37) {
      state.fg = kAnsiToTextMode[static_cast<std::size_t>(p - 30)];
    } else if (p == 38) {
      state.fg = extendedColour(params, i);
    } else if (p == 39) {
      state.fg = 7;
    } else if (p >= 40 && p <= 47) {
      state.bg = kAnsiToTextMode[static_cast<std::size_t>(p - 40)];
    } else if (p == 48) {
      state.bg = extendedColour(params, i);
    } else if (p == 49) {
      state.bg = 0;
    } else if (p >= 90 && p <= 97) {
      state.fg = kAnsiToTextMode[static_cast<std::size_t>(p - 90)] + 8;
    } else if (p >= 100 && p <= 107) {
      state.bg = kAnsiToTextMode[static_cast<std::size_t>(p - 100)] + 8;
    }
  }
}

std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::vector<Cell>> parseStyledText(std::string_view text) {
  std::vector<std::vector<Cell>> rows(1);
  Cell state;
  state.glyph.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == '\x1b') {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) ++end;
        if (end < text.size() && text[end] == 'm') applySgr(text.substr(i + 2, end - i - 2), state);
        i = end + 1;
      } else if (i + 1 < text.size() && text[i + 1] == ']') {
        // OSC (hyperlinks): up to BEL or ESC backslash.
        std::size_t end = i + 2;
        while (end < text.size() && text[end] != '\a' &&
               !(text[end] == '\x1b' && end + 1 < text.size() && text[end + 1] == '\\')) {
          ++end;
        }
        i = end + (end < text.size() && text[end] == '\a' ? 1 : 2);
      } else {
        i += 2;
      }
    } else {
      const std::size_t length =
          std::min(utf8Length(static_cast<unsigned char>(c)), text.size() - i);
      Cell cell = state;
      cell.glyph = std::string(text.substr(i, length));
      rows.back().push_back(cell);
      i += length;
    }
  }
  if (rows.back().empty() && !text.empty() && text.back() == '\n') rows.pop_back();
  return rows;
}

std::string binPath(std::string_view name) {
  return std::string(SPT_BIN_DIR) + "/" + std::string(name);
}

std::string runShell(const std::string& command, int* status) {
  return runCapture({"sh", "-c", command}, status);
}

TmuxSession::TmuxSession(const Options& options) : columns_(options.columns), rows_(options.rows) {
  std::string pattern = "/tmp/spt-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  socket_ = dir_ + "/sock";

  writeWholeFile(dir_ + "/tmux.conf",
                 "set -g remain-on-exit on\n"
                 "set -g status off\n"
                 "set -g history-limit 100\n");

  std::string script;
  script += "cd " + shellQuote(options.workdir.empty() ? dir_ : options.workdir) + " || exit 126\n";
  script += "LANG=C.UTF-8; export LANG\n";
  script += "unset LC_ALL LC_CTYPE TMUX\n";
  for (const auto& [name, value] : options.env) {
    script += name + "=" + shellQuote(value) + "; export " + name + "\n";
  }
  script += "ulimit -c 0\n";
  script += "stty -g > " + shellQuote(dir_ + "/stty.before") + " 2>/dev/null\n";
  // Standard error goes to a file: neither the program's diagnostics nor
  // the shell's notes ("Segmentation fault") may land on the screen.
  script += "{\n" + options.command + "\n} 2>" + shellQuote(dir_ + "/stderr.txt") + "\n";
  script += "rc=$?\n";
  script += "stty -g > " + shellQuote(dir_ + "/stty.after") + " 2>/dev/null\n";
  script += "stty -a > " + shellQuote(dir_ + "/stty.after.txt") + " 2>/dev/null\n";
  script += "echo \"$rc\" > " + shellQuote(dir_ + "/rc.tmp") + " && mv " +
            shellQuote(dir_ + "/rc.tmp") + " " + shellQuote(dir_ + "/rc") + "\n";
  // Keep the last screen still: no echo of keys sent after the end.
  script += "stty -echo -icanon 2>/dev/null\n";
  script += "while :; do sleep 3600; done\n";
  writeWholeFile(dir_ + "/run.sh", script);

  // The outer shell has job control, so the command's process group has a
  // parent in another group of the session: a stop signal really stops it.
  const std::string outer =
      "sh -c " + shellQuote("set -m; sh " + shellQuote(dir_ + "/run.sh") + "; exit $?");
  int status = 0;
  runCapture({"tmux", "-S", socket_, "-f", dir_ + "/tmux.conf", "new-session", "-d", "-s", "e2e",
              "-x", std::to_string(columns_), "-y", std::to_string(rows_), outer},
             &status);
  if (status != 0) throw std::runtime_error("tmux new-session failed");
}

TmuxSession::~TmuxSession() {
  int status = 0;
  tmux({"kill-server"}, &status);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> full = {"tmux", "-S", socket_};
  full.insert(full.end(), args.begin(), args.end());
  return runCapture(full, status);
}

std::string TmuxSession::format(std::string_view fmt) {
  std::string out = tmux({"display-message", "-p", "-t", "e2e", std::string(fmt)});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxSession::type(std::string_view text) {
  tmux({"send-keys", "-t", "e2e", "-l", "--", std::string(text)});
}

void TmuxSession::press(std::string_view keyName) {
  tmux({"send-keys", "-t", "e2e", std::string(keyName)});
}

void TmuxSession::sendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
  for (char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    args.emplace_back(hex);
  }
  tmux(args);
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  columns_ = columns;
  rows_ = rows;
}

bool TmuxSession::waitFor(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::waitForText(std::string_view needle, int timeoutMs) {
  return waitFor([&] { return screenText().find(needle) != std::string::npos; }, timeoutMs);
}

std::vector<std::string> TmuxSession::lines() {
  std::vector<std::string> rows = splitLines(tmux({"capture-pane", "-p", "-t", "e2e"}));
  for (std::string& line : rows) line = trimRight(line);
  rows.resize(static_cast<std::size_t>(rows_));
  return rows;
}

std::string TmuxSession::screenText() {
  std::string text;
  for (const std::string& line : lines()) text += line + "\n";
  return text;
}

std::string TmuxSession::row(int row) {
  const std::vector<std::string> rows = lines();
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  return rows[static_cast<std::size_t>(row - 1)];
}

std::vector<std::vector<Cell>> TmuxSession::cells() {
  std::vector<std::vector<Cell>> rows =
      parseStyledText(tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"}));
  rows.resize(static_cast<std::size_t>(rows_));
  Cell blank;
  blank.glyph = " ";
  for (auto& cellsOfRow : rows) {
    if (static_cast<int>(cellsOfRow.size()) < columns_)
      cellsOfRow.resize(static_cast<std::size_t>(columns_), blank);
  }
  return rows;
}

Cell TmuxSession::cell(int row, int column) {
  const auto rows = cells();
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  const auto& cellsOfRow = rows[static_cast<std::size_t>(row - 1)];
  if (column < 1 || column > static_cast<int>(cellsOfRow.size())) return {};
  return cellsOfRow[static_cast<std::size_t>(column - 1)];
}

std::pair<int, int> TmuxSession::cursor() {
  int y = -1;
  int x = -1;
  std::istringstream in(format("#{cursor_y} #{cursor_x}"));
  in >> y >> x;
  return {y + 1, x + 1};
}

bool TmuxSession::cursorVisible() { return format("#{cursor_flag}") == "1"; }

bool TmuxSession::autoWrap() { return format("#{wrap_flag}") == "1"; }

std::optional<int> TmuxSession::waitForExit(int timeoutMs) {
  std::optional<int> status;
  waitFor(
      [&] {
        const std::string text = readWholeFile(dir_ + "/rc");
        if (!text.empty()) {
          status = std::atoi(text.c_str());
          return true;
        }
        return false;
      },
      timeoutMs);
  return status;
}

std::string TmuxSession::terminalModes() { return readWholeFile(dir_ + "/stty.after.txt"); }

bool TmuxSession::terminalRestored() {
  const std::string before = readWholeFile(dir_ + "/stty.before");
  const std::string after = readWholeFile(dir_ + "/stty.after");
  return !before.empty() && before == after;
}

std::string TmuxSession::errorOutput() { return readWholeFile(dir_ + "/stderr.txt"); }

std::string TmuxSession::paneTty() { return format("#{pane_tty}"); }

std::optional<int> TmuxSession::pidOf(std::string_view name) {
  struct stat ttyStat {};
  if (stat(paneTty().c_str(), &ttyStat) != 0) return std::nullopt;
  const unsigned ttyMajor = major(ttyStat.st_rdev);
  const unsigned ttyMinor = minor(ttyStat.st_rdev);
  const std::string comm(name.substr(0, 15));  // the kernel keeps 15 characters

  DIR* proc = opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<int> found;
  while (dirent* entry = readdir(proc)) {
    const std::string pidText = entry->d_name;
    if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readWholeFile("/proc/" + pidText + "/stat");
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat.substr(open + 1, close - open - 1) != comm) continue;
    // After the name: state ppid pgrp session tty_nr.
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    long pgrp = 0;
    long session = 0;
    unsigned long ttyNr = 0;
    rest >> state >> ppid >> pgrp >> session >> ttyNr;
    const unsigned procMajor = static_cast<unsigned>((ttyNr >> 8) & 0xfff);
    const unsigned procMinor = static_cast<unsigned>((ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
    if (procMajor == ttyMajor && procMinor == ttyMinor && state != "Z") {
      found = std::atoi(pidText.c_str());
      break;
    }
  }
  closedir(proc);
  return found;
}

bool TmuxSession::signalProcess(std::string_view name, int signal) {
  const std::optional<int> pid = pidOf(name);
  return pid && kill(*pid, signal) == 0;
}

std::optional<char> TmuxSession::processState(int pid) {
  const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
  return stat[close + 2];
}

std::optional<Sleeps> TmuxSession::sleepsOf(int pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::istringstream status(readWholeFile(proc + "/status"));
  std::optional<Sleeps> sleeps;
  bool sleeping = false;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0) sleeping = line.find('S') != std::string::npos;
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      sleeps = Sleeps{std::atol(line.c_str() + line.find(':') + 1), false};
    }
  }
  if (!sleeps || !sleeping) return sleeps;
  // Where the kernel names no function ("0"), any sleep counts as a wait.
  const std::string wchan = readWholeFile(proc + "/wchan");
  sleeps->waiting = wchan.empty() || wchan == "0" || wchan.find("poll") != std::string::npos ||
                    wchan.find("select") != std::string::npos;
  return sleeps;
}

std::optional<int> pressUntilExit(TmuxSession& session) {
  std::optional<int> status;
  session.waitFor(
      [&] {
        session.press("x");
        status = session.waitForExit(300);
        return status.has_value();
      },
      8000);
  return status;
}

}  // namespace e2e
