#include "pathtime/dungeon.hpp"

#include "console/rounding.hpp"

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
    case kLeft:
      --from.column;
      break;
    case kDown:
      ++from.row;
      break;
    case kRight:
      ++from.column;
      break;
    default:
      --from.row;
      break;
  }
  return from;
}

bool InNodeGrid(NodePosition p) {
  return p.column >= 0 && p.column < kNodeColumns && p.row >= 0 && p.row < kNodeRows;
}

std::int16_t& NodeAt(Dungeon& dungeon, NodePosition p) { return dungeon.nodes[p.column][p.row]; }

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
    if (next.column < 1 || next.column > 23 || next.row < 1 || next.row > 8 ||
        NodeAt(dungeon, next) != 0) {
      return;
    }
    SetWall(dungeon, current.column + next.column + 2, current.row + next.row + 2);
    NodeAt(dungeon, next) = 1;
    --dungeon.freeNodes;
    current = next;
    heading = d;
  }
}

void GrowWalls(Dungeon& dungeon, console::Random& random) {
  dungeon.freeNodes = FreeNodeCountFor(dungeon.W, dungeon.H);
  const std::int16_t threshold = GrowthThreshold(dungeon.freeNodes);

  // Phase 1: random starts. Border column 24 and row 9 are joined, so they
  // are always drawn again.
  while (threshold < dungeon.freeNodes) {
    NodePosition start;
    do {
      start.column = RandomUpTo(random, 24);
      start.row = RandomUpTo(random, 9);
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
      if (p.row == 9) {
        p.row = 1;
        ++p.column;
        if (p.column == 24) p.column = 1;
      }
    } while (NodeAt(dungeon, p) == 1);
    dungeon.walker = p;
    GrowFrom(dungeon, random);
  }
}

void GenerateDungeon(Dungeon& dungeon, console::Random& random) {
  // Room size; 3 x 2 is too small and both are drawn again.
  dungeon.W = 0;
  while (dungeon.W * dungeon.H < 8) {
    dungeon.W = static_cast<std::int16_t>(RandomUpTo(random, 4) + 2);
    dungeon.H = static_cast<std::int16_t>(RandomUpTo(random, 2) + 1);
  }
  dungeon.RX = RoomColumnFor(dungeon.W, RandomUpTo(random, 6));
  dungeon.RY = RoomRowFor(dungeon.H, RandomUpTo(random, 3));

  for (auto& column : dungeon.nodes) {
    for (auto& node : column) node = 0;
  }

  Fill(dungeon, 3, 49, 3, 19, FLOOR);

  for (int i = 0; i <= 24; ++i) {
    dungeon.nodes[i][0] = 1;
    SetWall(dungeon, 2 * i + 2, 2);
    if (i < 24) SetWall(dungeon, 2 * i + 3, 2);
    dungeon.nodes[i][9] = 1;
    SetWall(dungeon, 2 * i + 2, 20);
    if (i < 24) SetWall(dungeon, 2 * i + 3, 20);
  }
  for (int j = 0; j <= 9; ++j) {
    dungeon.nodes[0][j] = 1;
    SetWall(dungeon, 2, 2 * j + 2);
    if (j < 9) SetWall(dungeon, 2, 2 * j + 3);
    dungeon.nodes[24][j] = 1;
    SetWall(dungeon, 50, 2 * j + 2);
    if (j < 9) SetWall(dungeon, 50, 2 * j + 3);
  }

  for (int x = 4; x <= 48; x += 2) {
    for (int y = 4; y <= 18; y += 2) SetWall(dungeon, x, y);
  }

  const int rx = dungeon.RX;
  const int ry = dungeon.RY;
  const int w = dungeon.W;
  const int h = dungeon.H;
  for (int i = rx; i <= rx + w; ++i) {
    for (int j = ry; j <= ry + h; ++j) dungeon.nodes[i][j] = 1;
  }
  Fill(dungeon, 2 * rx + 2, 2 * (rx + w) + 2, 2 * ry + 2, 2 * (ry + h) + 2, WALL);
  Fill(dungeon, 2 * rx + 3, 2 * (rx + w) + 1, 2 * ry + 3, 2 * (ry + h) + 1, FLOOR);

  GrowWalls(dungeon, random);

  // The door: one segment between two posts of a side drawn at random.
  switch (RandomUpTo(random, 4)) {
    case 1:
      dungeon.grid[2 * rx + 2][2 * (ry + RandomUpTo(random, dungeon.H)) + 1] = FLOOR;
      break;
    case 2:
      dungeon.grid[2 * (rx + w) + 2][2 * (ry + RandomUpTo(random, dungeon.H)) + 1] = FLOOR;
      break;
    case 3:
      dungeon.grid[2 * (rx + RandomUpTo(random, dungeon.W)) + 1][2 * ry + 2] = FLOOR;
      break;
    default:
      dungeon.grid[2 * (rx + RandomUpTo(random, dungeon.W)) + 1][2 * (ry + h) + 2] = FLOOR;
      break;
  }
}

}  // namespace pathtime
