#include "pathtime/dungeon.hpp"

#include "console/text/rounding.hpp"

namespace pathtime {
namespace {

std::int16_t Turn(std::int16_t direction, int by) {
  int turned = direction + by;
  if (turned > 4) turned -= 4;
  if (turned < 1) turned += 4;
  return static_cast<std::int16_t>(turned);
}

std::int16_t Reverse(std::int16_t direction) { return Turn(direction, 2); }

NodePosition Step(NodePosition from, std::int16_t direction) {
  switch (direction) {
    case kLeft: --from.column; break;
    case kDown: ++from.row; break;
    case kRight: ++from.column; break;
    default: --from.row; break;
  }
  return from;
}

bool InNodeGrid(NodePosition p) {
  return p.column >= 0 && p.column < kNodeColumns && p.row >= 0 && p.row < kNodeRows;
}

bool IsInterior(NodePosition p) {
  return p.column >= 1 && p.column <= kLastInteriorColumn && p.row >= 1 &&
         p.row <= kLastInteriorRow;
}

std::int16_t& NodeAt(Dungeon& dungeon, NodePosition p) { return dungeon.nodes[p.column][p.row]; }

// The grid column of node column i, or the grid row of node row j.
constexpr int GridOf(int node) { return 2 * node + 2; }

void Fill(Dungeon& dungeon, int x1, int x2, int y1, int y2, std::int16_t code) {
  for (int x = x1; x <= x2; ++x) {
    for (int y = y1; y <= y2; ++y) dungeon.grid[x][y] = code;
  }
}

}  // namespace

std::int16_t RandomUpTo(console::Random& random, std::int16_t n) {
  // In double the product of a 24-bit draw and a 16-bit n is exact; in
  // single precision it can round up onto the next integer.
  const double u = static_cast<double>(random.next());
  return static_cast<std::int16_t>(console::floorValue(u * static_cast<double>(n)) + 1.0);
}

void SetWall(Dungeon& dungeon, int column, int row) { dungeon.grid[column][row] = WALL; }

std::int16_t RoomColumnFor(std::int16_t width, std::int16_t draw) {
  const float column = static_cast<float>(draw) - static_cast<float>(width) / 2.0f + 9.0f;
  return console::roundToInteger(static_cast<double>(column));
}

std::int16_t RoomRowFor(std::int16_t height, std::int16_t draw) {
  const float row = static_cast<float>(draw) - static_cast<float>(height) / 2.0f + 3.0f;
  return console::roundToInteger(static_cast<double>(row));
}

std::int16_t FreeNodeCountFor(std::int16_t width, std::int16_t height) {
  return static_cast<std::int16_t>(kInteriorNodes - 2 * (width + height) -
                                   (width - 1) * (height - 1));
}

std::int16_t GrowthThreshold(std::int16_t freeNodeCount) {
  return console::roundToInteger(static_cast<double>(static_cast<float>(freeNodeCount) * 0.3f));
}

void GrowFrom(Dungeon& dungeon, console::Random& random) {
  // Seek: the v = 1 pass leaves a free start where it is; the v = 0 pass
  // walks straight through free posts onto the first joined one. Border
  // posts are joined, so only a joined start can walk off the grid.
  std::int16_t d = kLeft;
  for (std::int16_t v = 1; v >= 0; --v) {
    d = RandomUpTo(random, 4);
    const NodePosition origin = dungeon.walker;
    while (NodeAt(dungeon, dungeon.walker) == v) {
      dungeon.walker = Step(dungeon.walker, d);
      if (!InNodeGrid(dungeon.walker)) {
        d = Turn(d, +1);
        dungeon.walker = origin;
      }
    }
  }

  // Grow back the way the seek came, turning now and then; every accepted
  // step joins one free post through one new segment.
  std::int16_t heading = Reverse(d);
  NodePosition current = dungeon.walker;
  for (;;) {
    d = heading;
    if (random.next() < 0.4f) d = Turn(d, RandomUpTo(random, 3) - 2);
    const NodePosition next = Step(current, d);
    if (!IsInterior(next) || NodeAt(dungeon, next) != 0) return;
    SetWall(dungeon, current.column + next.column + 2, current.row + next.row + 2);
    NodeAt(dungeon, next) = 1;
    --dungeon.freeNodes;
    current = next;
    heading = d;
  }
}

void GrowWalls(Dungeon& dungeon, console::Random& random) {
  dungeon.freeNodes = FreeNodeCountFor(dungeon.roomWidth, dungeon.roomHeight);
  const std::int16_t threshold = GrowthThreshold(dungeon.freeNodes);

  // Phase 1: random starts. Border column 24 and row 9 are joined, so they
  // are always drawn again.
  while (threshold < dungeon.freeNodes) {
    NodePosition start;
    do {
      start.column = RandomUpTo(random, kLastNodeColumn);
      start.row = RandomUpTo(random, kLastNodeRow);
    } while (NodeAt(dungeon, start) == 1);
    dungeon.walker = start;
    GrowFrom(dungeon, random);
  }

  // Phase 2: sweep down each node column, wrapping round to column 1, and
  // grow from every post still free.
  dungeon.sweep = {1, 1};
  NodePosition& p = dungeon.sweep;
  while (dungeon.freeNodes > 0) {
    do {
      ++p.row;
      if (p.row == kLastNodeRow) {
        p.row = 1;
        ++p.column;
        if (p.column == kLastNodeColumn) p.column = 1;
      }
    } while (NodeAt(dungeon, p) == 1);
    dungeon.walker = p;
    GrowFrom(dungeon, random);
  }
}

namespace {

// Width by height in node steps; 3 x 2 is too small, and both are drawn
// again.
void ChooseRoomSize(Dungeon& dungeon, console::Random& random) {
  dungeon.roomWidth = 0;
  while (dungeon.roomWidth * dungeon.roomHeight < 8) {
    dungeon.roomWidth = static_cast<std::int16_t>(RandomUpTo(random, 4) + 2);
    dungeon.roomHeight = static_cast<std::int16_t>(RandomUpTo(random, 2) + 1);
  }
}

// The room's top-left node, column first.
void PlaceRoom(Dungeon& dungeon, console::Random& random) {
  dungeon.roomLeft = RoomColumnFor(dungeon.roomWidth, RandomUpTo(random, 6));
  dungeon.roomTop = RoomRowFor(dungeon.roomHeight, RandomUpTo(random, 3));
}

// Every post free again.
void ClearNodes(Dungeon& dungeon) {
  for (auto& column : dungeon.nodes) {
    for (auto& node : column) node = 0;
  }
}

// Floor everywhere inside the outer wall.
void LayFloor(Dungeon& dungeon) {
  Fill(dungeon, GridOf(0) + 1, GridOf(kLastNodeColumn) - 1, GridOf(0) + 1, GridOf(kLastNodeRow) - 1,
       FLOOR);
}

// The closed rectangle through the border posts, every one joined.
void BuildOuterWalls(Dungeon& dungeon) {
  for (int i = 0; i <= kLastNodeColumn; ++i) {
    dungeon.nodes[i][0] = 1;
    SetWall(dungeon, GridOf(i), GridOf(0));
    if (i < kLastNodeColumn) SetWall(dungeon, GridOf(i) + 1, GridOf(0));
    dungeon.nodes[i][kLastNodeRow] = 1;
    SetWall(dungeon, GridOf(i), GridOf(kLastNodeRow));
    if (i < kLastNodeColumn) SetWall(dungeon, GridOf(i) + 1, GridOf(kLastNodeRow));
  }
  for (int j = 0; j <= kLastNodeRow; ++j) {
    dungeon.nodes[0][j] = 1;
    SetWall(dungeon, GridOf(0), GridOf(j));
    if (j < kLastNodeRow) SetWall(dungeon, GridOf(0), GridOf(j) + 1);
    dungeon.nodes[kLastNodeColumn][j] = 1;
    SetWall(dungeon, GridOf(kLastNodeColumn), GridOf(j));
    if (j < kLastNodeRow) SetWall(dungeon, GridOf(kLastNodeColumn), GridOf(j) + 1);
  }
}

// One post on each interior node.
void RaisePosts(Dungeon& dungeon) {
  for (int i = 1; i <= kLastInteriorColumn; ++i) {
    for (int j = 1; j <= kLastInteriorRow; ++j) SetWall(dungeon, GridOf(i), GridOf(j));
  }
}

// The room's nodes joined, then a solid wall frame with floor
// inside, which covers the posts within.
void BuildRoom(Dungeon& dungeon) {
  const int left = dungeon.roomLeft;
  const int top = dungeon.roomTop;
  const int right = left + dungeon.roomWidth;
  const int bottom = top + dungeon.roomHeight;
  for (int i = left; i <= right; ++i) {
    for (int j = top; j <= bottom; ++j) dungeon.nodes[i][j] = 1;
  }
  Fill(dungeon, GridOf(left), GridOf(right), GridOf(top), GridOf(bottom), WALL);
  Fill(dungeon, GridOf(left) + 1, GridOf(right) - 1, GridOf(top) + 1, GridOf(bottom) - 1, FLOOR);
}

// The door: one segment between two posts of a side drawn at random.
void OpenDoor(Dungeon& dungeon, console::Random& random) {
  const int left = dungeon.roomLeft;
  const int top = dungeon.roomTop;
  const int right = left + dungeon.roomWidth;
  const int bottom = top + dungeon.roomHeight;
  switch (RandomUpTo(random, 4)) {
    case 1:  // left
      dungeon.grid[GridOf(left)][GridOf(top + RandomUpTo(random, dungeon.roomHeight)) - 1] = FLOOR;
      break;
    case 2:  // right
      dungeon.grid[GridOf(right)][GridOf(top + RandomUpTo(random, dungeon.roomHeight)) - 1] = FLOOR;
      break;
    case 3:  // top
      dungeon.grid[GridOf(left + RandomUpTo(random, dungeon.roomWidth)) - 1][GridOf(top)] = FLOOR;
      break;
    default:  // bottom
      dungeon.grid[GridOf(left + RandomUpTo(random, dungeon.roomWidth)) - 1][GridOf(bottom)] =
          FLOOR;
      break;
  }
}

}  // namespace

void GenerateDungeon(Dungeon& dungeon, console::Random& random) {
  ChooseRoomSize(dungeon, random);
  PlaceRoom(dungeon, random);
  ClearNodes(dungeon);
  LayFloor(dungeon);
  BuildOuterWalls(dungeon);
  RaisePosts(dungeon);
  BuildRoom(dungeon);
  GrowWalls(dungeon, random);
  OpenDoor(dungeon, random);
}

}  // namespace pathtime
