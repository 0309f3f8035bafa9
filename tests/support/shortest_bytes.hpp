// The fewest bytes that bring a terminal from what it shows to a wanted
// screen, found by trying every sequence of a small set of ANSI pieces
// (cursor moves, colour changes, glyphs, erasures) in order of length: a
// shortest-path search over what the terminal shows. It knows nothing of the
// renderer's cost model, so a frame the renderer sends can be held against
// it: a frame longer than the search's is a cost model that slipped.
//
// The pieces, each only where the capabilities have it: CUP, HPA, VPA,
// CUF, CUB, CUU, CUD (a 1 left out), CR, LF (from column 1 only, where a
// terminal that turns LF into CR LF agrees), BS, an SGR of any parameters
// (a reset, bold or its end, blink or its end, a foreground, a background),
// the wanted glyph at the cursor (also over a cell that is right already, as
// a way to move), EL, ECH and ED. After a glyph in the last column the
// cursor's column is unknown: terminals disagree on where it stays.
//
// Left out, to keep the search small, where they would not be shorter:
// moves to where nothing is written, erased or reached next (only the
// wrong cells, the goal, column 1, and left of a wrong blank over blanks
// already right, where an erasure may start, are targets); an ECH past the
// last wrong blank it covers; a colour that no wrong cell can use; a glyph
// written over a right cell in a colour that spoils it. With more
// than kWrongLimit cells wrong, only colour changes and ED are tried, since
// writing them one by one costs a byte each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/screen/capabilities.hpp"
#include "console/text/cp437.hpp"
#include "console/screen/screen.hpp"

namespace test_support {

// What the next glyph gets: text-mode colours, -1 the terminal's default.
struct Pen {
  int foreground = -1;  // 0..15 (0..7 with 8 colours)
  int background = -1;  // 0..7
  bool bold = false;
  bool blink = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// How a cell must look on a terminal: a blank shows only its background,
// colours the terminal lacks drop out (bright is bold with 8 colours and
// bold, plain without bold).
struct Look {
  std::string glyph;
  bool blank = false;
  Pen pen;
};

inline Look lookOf(console::Cell cell, const console::Capabilities& capabilities,
                   bool utf8 = true) {
  const int colours = capabilities.colours;
  const int background = colours > 0 ? (cell.attribute >> 4) & 7 : -1;
  if (cell.code == 0 || cell.code == 32 || cell.code == 255) return {" ", true, {-1, background}};
  Look look;
  look.glyph = utf8 ? std::string(console::cp437Utf8(cell.code))
                    : std::string(1, console::cp437Ascii(cell.code));
  const int foreground = cell.attribute & 15;
  look.pen.foreground = colours >= 16 ? foreground : colours == 8 ? foreground & 7 : -1;
  look.pen.background = background;
  look.pen.bold = colours == 8 && capabilities.bold && foreground >= 8;
  look.pen.blink = capabilities.blink && (cell.attribute & 0x80) != 0;
  return look;
}

// Whether a cell written with `pen` (or erased into `pen`'s background)
// shows `look`.
inline bool shows(const Look& look, const std::string& glyph, const Pen& pen) {
  if (look.blank) return glyph == " " && pen.background == look.pen.background;
  return glyph == look.glyph && pen == look.pen;
}

// The terminal as the search starts from it.
struct TerminalNow {
  int row = 1;
  int column = 1;  // 0: unknown
  Pen pen;
  std::vector<bool> right;  // per cell, row by row: shows its look already
};

struct ShortestBytes {
  std::size_t bytes = 0;  // SIZE_MAX: not found within the search's limits
  std::string example;    // one sequence of that length
  std::size_t states = 0;
};

class ShortestByteSearch {
 public:
  ShortestByteSearch(const console::Capabilities& capabilities, std::vector<Look> wanted,
                     int rows = console::kRows, int columns = console::kColumns)
      : caps_(capabilities), wanted_(std::move(wanted)), rows_(rows), columns_(columns) {}

  ShortestBytes run(const TerminalNow& now, int goalRow, int goalColumn) {
    goalRow_ = goalRow;
    goalColumn_ = goalColumn;
    Node start;
    start.row = now.row;
    start.column = now.column;
    start.pen = penId(now.pen);
    for (int cell = 0; cell < rows_ * columns_; ++cell) {
      if (!now.right[static_cast<std::size_t>(cell)])
        start.wrong.push_back(static_cast<std::uint16_t>(cell));
    }

    using Entry = std::pair<std::size_t, std::size_t>;  // cost, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    const std::size_t first = add(std::move(start), 0, kNone, {});
    queue.push({atLeast(nodes_[first]), first});
    while (!queue.empty()) {
      // Not a structured binding: the lambda below captures both, which
      // clang before 16 refuses.
      const std::size_t estimate = queue.top().first;
      const std::size_t id = queue.top().second;
      const std::size_t cost = nodes_[id].cost;
      queue.pop();
      if (estimate != cost + atLeast(nodes_[id])) continue;
      if (nodes_[id].wrong.empty() && nodes_[id].row == goalRow_ &&
          nodes_[id].column == goalColumn_) {
        return {cost, path(id), nodes_.size()};
      }
      if (nodes_.size() > kStateLimit) break;
      expand(id, [&](Node next, std::string bytes) {
        const std::size_t total = cost + bytes.size();
        if (next.wrong.size() > kWrongLimit && next.wrong != nodes_[id].wrong) return;
        const std::string key = keyOf(next);
        const auto found = index_.find(key);
        if (found != index_.end() && nodes_[found->second].cost <= total) return;
        std::size_t nextId = 0;
        if (found != index_.end()) {
          nextId = found->second;
          nodes_[nextId].cost = total;
          nodes_[nextId].from = id;
          nodes_[nextId].bytes = std::move(bytes);
        } else {
          nextId = add(std::move(next), total, id, std::move(bytes));
        }
        queue.push({total + atLeast(nodes_[nextId]), nextId});
      });
    }
    return {SIZE_MAX, {}, nodes_.size()};
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;
  static constexpr std::size_t kStateLimit = 4'000'000;
  // Cells written one by one cost at least a byte each: with more than this
  // many wrong, only colour changes and an erased display are tried.
  static constexpr std::size_t kWrongLimit = 40;

  struct Node {
    int row = 1;
    int column = 1;
    int pen = 0;
    std::vector<std::uint16_t> wrong;  // sorted cell numbers
    std::size_t cost = 0;
    std::size_t from = kNone;
    std::string bytes;  // from `from` to here
  };

  static std::string csi(int n, char final) {
    return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final;
  }
  static std::string cup(int row, int column) {
    std::string out = "\x1b[";
    if (row != 1) out += std::to_string(row);
    if (column != 1) out += ";" + std::to_string(column);
    return out + "H";
  }

  int penId(const Pen& pen) {
    for (std::size_t k = 0; k < pens_.size(); ++k)
      if (pens_[k] == pen) return static_cast<int>(k);
    pens_.push_back(pen);
    return static_cast<int>(pens_.size() - 1);
  }

  std::string keyOf(const Node& node) const {
    std::string key;
    key += static_cast<char>(node.row);
    key += static_cast<char>(node.column);
    key += static_cast<char>(node.pen & 0xff);
    key += static_cast<char>(node.pen >> 8);
    for (std::uint16_t cell : node.wrong) {
      key += static_cast<char>(cell & 0xff);
      key += static_cast<char>(cell >> 8);
    }
    return key;
  }

  std::size_t add(Node node, std::size_t cost, std::size_t from, std::string bytes) {
    node.cost = cost;
    node.from = from;
    node.bytes = std::move(bytes);
    index_.emplace(keyOf(node), nodes_.size());
    nodes_.push_back(std::move(node));
    return nodes_.size() - 1;
  }

  // A lower bound of the bytes still to send, so that the search goes
  // shortest first (A*): each wrong glyph its own bytes, any wrong blanks
  // at least one.
  std::size_t atLeast(const Node& node) const {
    std::size_t bytes = 0;
    bool blanks = false;
    for (std::uint16_t cell : node.wrong) {
      if (wanted_[cell].blank) {
        blanks = true;
      } else {
        bytes += wanted_[cell].glyph.size();
      }
    }
    return bytes + (blanks ? 1 : 0);
  }

  std::string path(std::size_t id) const {
    std::vector<const std::string*> pieces;
    for (; nodes_[id].from != kNone; id = nodes_[id].from) pieces.push_back(&nodes_[id].bytes);
    std::string out;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) out += **it;
    return out;
  }

  const Look& wantedAt(int row, int column) const {
    return wanted_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  int cellOf(int row, int column) const { return (row - 1) * columns_ + (column - 1); }

  // Cells first..last of `row` now show `glyph` in `pen`: each is right
  // exactly when that is its look.
  std::vector<std::uint16_t> overwrite(const std::vector<std::uint16_t>& wrong, int row, int first,
                                       int last, const std::string* glyph, const Pen& pen) const {
    std::vector<std::uint16_t> out;
    const int low = cellOf(row, first);
    const int high = cellOf(row, last);
    std::size_t k = 0;
    for (; k < wrong.size() && wrong[k] < low; ++k) out.push_back(wrong[k]);
    for (int column = first; column <= last; ++column) {
      const Look& look = wantedAt(row, column);
      if (!shows(look, glyph != nullptr ? *glyph : look.glyph, pen))
        out.push_back(static_cast<std::uint16_t>(cellOf(row, column)));
    }
    for (; k < wrong.size(); ++k)
      if (wrong[k] > high) out.push_back(wrong[k]);
    return out;
  }

  // The SGR sequences from pen `from`, the shortest for each pen they lead
  // to, over every choice of parameters in one order.
  const std::vector<std::pair<int, std::string>>& sgrFrom(int from) {
    if (const auto found = sgr_.find(from); found != sgr_.end()) return found->second;
    static constexpr int kToTextMode[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const bool boldUsed = caps_.colours == 8 && caps_.bold;
    std::vector<int> resets = {-1, 0};
    std::vector<int> bolds = {-1};
    if (boldUsed) bolds.push_back(1);
    if (boldUsed && caps_.partialResets) bolds.push_back(22);
    std::vector<int> blinks = {-1};
    if (caps_.blink) blinks.push_back(5);
    if (caps_.blink && caps_.partialResets) blinks.push_back(25);
    std::vector<int> foregrounds = {-1};
    std::vector<int> backgrounds = {-1};
    if (caps_.colours > 0) {
      for (int code = 30; code <= 37; ++code) foregrounds.push_back(code);
      for (int code = 40; code <= 47; ++code) backgrounds.push_back(code);
    }
    if (caps_.colours >= 16)
      for (int code = 90; code <= 97; ++code) foregrounds.push_back(code);

    std::unordered_map<int, std::string> best;
    auto offer = [&](const Pen& pen, std::string bytes) {
      const int id = penId(pen);
      if (id == from) return;
      auto [it, inserted] = best.emplace(id, bytes);
      if (!inserted && bytes.size() < it->second.size()) it->second = std::move(bytes);
    };
    offer(Pen{}, "\x1b[m");
    for (int reset : resets)
      for (int bold : bolds)
        for (int blink : blinks)
          for (int fg : foregrounds)
            for (int bg : backgrounds) {
              Pen pen = pens_[static_cast<std::size_t>(from)];
              std::string params;
              auto param = [&params](int code) {
                if (!params.empty()) params += ';';
                params += std::to_string(code);
              };
              if (reset == 0) {
                pen = Pen{};
                param(0);
              }
              if (bold >= 0) {
                pen.bold = bold == 1;
                param(bold);
              }
              if (blink >= 0) {
                pen.blink = blink == 5;
                param(blink);
              }
              if (fg >= 0) {
                pen.foreground = kToTextMode[fg % 10] + (fg >= 90 ? 8 : 0);
                param(fg);
              }
              if (bg >= 0) {
                pen.background = kToTextMode[bg - 40];
                param(bg);
              }
              if (!params.empty()) offer(pen, "\x1b[" + params + "m");
            }
    auto& list = sgr_[from];
    for (auto& [id, bytes] : best) list.emplace_back(id, std::move(bytes));
    return list;
  }

  // Pens some wrong cell can use: a glyph's own, or for a blank its
  // background with the foreground and attributes of the pen now, of a
  // glyph still to write, or the defaults.
  bool useful(const Node& node, const Pen& pen) const {
    std::vector<Pen> rests = {pens_[static_cast<std::size_t>(node.pen)], Pen{}};
    bool blankOnBackground = false;
    for (std::uint16_t cell : node.wrong) {
      const Look& look = wanted_[cell];
      if (!look.blank) {
        if (pen == look.pen) return true;
        rests.push_back(look.pen);
      } else if (pen.background == look.pen.background) {
        blankOnBackground = true;
      }
    }
    if (!blankOnBackground) return false;
    for (const Pen& rest : rests) {
      if (pen.foreground == rest.foreground && pen.bold == rest.bold && pen.blink == rest.blink)
        return true;
    }
    return false;
  }

  template <typename Emit>
  void expand(std::size_t id, Emit&& emit) {
    const Node node = nodes_[id];  // a copy: emit may grow nodes_
    const Pen pen = pens_[static_cast<std::size_t>(node.pen)];
    const bool many = node.wrong.size() > kWrongLimit;
    const int row = node.row;
    const int column = node.column;
    auto moved = [&node](int toRow, int toColumn) {
      Node next;
      next.row = toRow;
      next.column = toColumn;
      next.pen = node.pen;
      next.wrong = node.wrong;
      return next;
    };

    const bool erases = caps_.backColourErase;
    const Pen erased{-1, erases ? pen.background : -1};
    const std::string blank = " ";
    if (caps_.eraseDisplay) {
      Node next = moved(row, column);
      next.wrong.clear();
      for (int cell = 0; cell < rows_ * columns_; ++cell) {
        if (!shows(wanted_[static_cast<std::size_t>(cell)], blank, erased))
          next.wrong.push_back(static_cast<std::uint16_t>(cell));
        if (next.wrong.size() > kWrongLimit) break;
      }
      emit(std::move(next), "\x1b[2J");
    }
    for (const auto& [to, bytes] : sgrFrom(node.pen)) {
      if (!useful(node, pens_[static_cast<std::size_t>(to)])) continue;
      Node next = moved(row, column);
      next.pen = to;
      emit(std::move(next), bytes);
    }

    if (many) return;

    // Rows and columns worth going to: those of wrong cells, the goal,
    // column 1, and for a wrong blank each column left of it over right
    // blanks of the same look, where an erasure could start.
    std::vector<int> rows = {row, goalRow_};
    std::vector<std::vector<int>> columnsOf(static_cast<std::size_t>(rows_ + 1));
    columnsOf[static_cast<std::size_t>(goalRow_)].push_back(goalColumn_);
    for (std::uint16_t cell : node.wrong) {
      const int r = cell / columns_ + 1;
      const int c = cell % columns_ + 1;
      rows.push_back(r);
      auto& columns = columnsOf[static_cast<std::size_t>(r)];
      columns.push_back(c);
      const Look& look = wanted_[cell];
      if (!look.blank) continue;
      for (int x = c - 1; x >= 1; --x) {
        const Look& left = wantedAt(r, x);
        if (!left.blank || left.pen.background != look.pen.background) break;
        if (std::binary_search(node.wrong.begin(), node.wrong.end(), cellOf(r, x))) break;
        columns.push_back(x);
      }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto& columns : columnsOf) {
      columns.push_back(1);
      std::sort(columns.begin(), columns.end());
      columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    }
    const int lowestRow = rows.back();

    if (column > 0) {
      // The wanted glyph at the cursor, unless that spoils a right cell.
      const bool wasRight =
          !std::binary_search(node.wrong.begin(), node.wrong.end(), cellOf(row, column));
      if (!wasRight || shows(wantedAt(row, column), wantedAt(row, column).glyph, pen)) {
        Node next = moved(row, column == columns_ ? 0 : column + 1);
        next.wrong = overwrite(node.wrong, row, column, column, nullptr, pen);
        emit(std::move(next), wantedAt(row, column).glyph);
      }
    }
    if (column > 0 && caps_.eraseLine) {
      Node next = moved(row, column);
      next.wrong = overwrite(node.wrong, row, column, columns_, &blank, erased);
      emit(std::move(next), "\x1b[K");
    }
    if (column > 0 && caps_.eraseCharacters) {
      for (std::uint16_t cell : node.wrong) {
        const int r = cell / columns_ + 1;
        const int c = cell % columns_ + 1;
        if (r != row || c < column || !wanted_[cell].blank) continue;
        Node next = moved(row, column);
        next.wrong = overwrite(node.wrong, row, column, c, &blank, erased);
        emit(std::move(next), csi(c - column + 1, 'X'));
      }
    }
    if (column != 1) emit(moved(row, 1), "\r");
    if (column == 1 && caps_.lineFeed && row < lowestRow) emit(moved(row + 1, 1), "\n");
    if (column > 1 && caps_.backspace) emit(moved(row, column - 1), "\b");
    for (int r : rows) {
      for (int c : columnsOf[static_cast<std::size_t>(r)]) {
        if (r != row || c != column) emit(moved(r, c), cup(r, c));
      }
      if (r == row) continue;
      if (caps_.rowAddress) emit(moved(r, column), csi(r, 'd'));
      if (caps_.verticalMoves) {
        emit(moved(r, column), r > row ? csi(r - row, 'B') : csi(row - r, 'A'));
      }
    }
    for (int c : columnsOf[static_cast<std::size_t>(row)]) {
      if (c == column) continue;
      if (caps_.columnAddress) emit(moved(row, c), csi(c, 'G'));
      if (column > 0 && caps_.relativeMoves) {
        emit(moved(row, c), c > column ? csi(c - column, 'C') : csi(column - c, 'D'));
      }
    }
  }

  console::Capabilities caps_;
  std::vector<Look> wanted_;
  int rows_;
  int columns_;
  int goalRow_ = 1;
  int goalColumn_ = 1;
  std::vector<Pen> pens_;
  std::unordered_map<int, std::vector<std::pair<int, std::string>>> sgr_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace test_support
