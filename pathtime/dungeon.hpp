// The dungeon: a character grid with an outer wall, a lattice of wall posts,
// one walled room with a door, and corridors grown from post to post.
//
// All of the program's generation state lives in one Dungeon, and every
// random number comes from the Random handed in, so a dungeon can be rebuilt
// from any generator state without a terminal.
#pragma once

#include <cstdint>

#include "console/core/random.hpp"

namespace pathtime {

inline constexpr std::int16_t WALL = 219;   // full block
inline constexpr std::int16_t FLOOR = 250;  // small middle dot

inline constexpr int kGridColumns = 53;  // dungeon-grid columns 0..52
inline constexpr int kGridRows = 23;     // dungeon-grid rows 0..22
// Only columns 1..51 and rows 1..21 are ever shown; the outermost of them
// stay 0 and show as blanks round the dungeon.
inline constexpr int kLastShownColumn = 51;
inline constexpr int kLastShownRow = 21;

inline constexpr int kNodeColumns = 25;  // node columns 0..24
inline constexpr int kNodeRows = 10;     // node rows 0..9
// The border nodes' far column and row; column 0 and row 0 are the others.
inline constexpr int kLastNodeColumn = kNodeColumns - 1;
inline constexpr int kLastNodeRow = kNodeRows - 1;
// Interior nodes: node columns 1..23 by node rows 1..8.
inline constexpr int kLastInteriorColumn = kLastNodeColumn - 1;
inline constexpr int kLastInteriorRow = kLastNodeRow - 1;
inline constexpr int kInteriorNodes = kLastInteriorColumn * kLastInteriorRow;  // 184

// Directions of a walk over the node grid.
enum Direction : std::int16_t { kLeft = 1, kDown = 2, kRight = 3, kUp = 4 };

struct NodePosition {
  std::int16_t column = 0;
  std::int16_t row = 0;
};

struct Dungeon {
  // Character codes (WALL, FLOOR, or 0 for a cell never written), indexed
  // [column][row]. Screen cell (row r, column c) shows grid[c][r].
  std::int16_t grid[kGridColumns][kGridRows] = {};
  // 0 = free post, 1 = joined to the wall structure or covered by the room.
  // Node (i, j) sits on grid cell (2i + 2, 2j + 2).
  std::int16_t nodes[kNodeColumns][kNodeRows] = {};
  // The room: its width and height in node steps, and its left node column
  // and top node row; it covers nodes roomLeft..roomLeft + roomWidth by
  // roomTop..roomTop + roomHeight.
  std::int16_t roomWidth = 0;
  std::int16_t roomHeight = 0;
  std::int16_t roomLeft = 0;
  std::int16_t roomTop = 0;
  // Interior nodes outside the room still free while walls grow.
  std::int16_t freeNodes = 0;
  // Hands a start node from GrowWalls to GrowFrom.
  NodePosition walker;
  // Phase 2's scan position; it persists between picks.
  NodePosition sweep;
};

// floor(u * n) + 1 for one draw u in [0, 1): an integer in 1..n.
// REQUIRES: n >= 1.
std::int16_t RandomUpTo(console::Random& random, std::int16_t n);

// Writes WALL into grid cell (column, row).
void SetWall(Dungeon& dungeon, int column, int row);

// The room's left node column for `width` and a RandomUpTo(6) draw: the
// nearest integer (ties to even) to draw - width / 2 + 9 in single
// precision.
std::int16_t RoomColumnFor(std::int16_t width, std::int16_t draw);
// The room's top node row for `height` and a RandomUpTo(3) draw: the
// nearest integer (ties to even) to draw - height / 2 + 3 in single
// precision.
std::int16_t RoomRowFor(std::int16_t height, std::int16_t draw);

// Interior nodes not covered by a room of width x height node steps.
std::int16_t FreeNodeCountFor(std::int16_t width, std::int16_t height);
// Phase 1 of the growth runs while this is below the free-node count.
std::int16_t GrowthThreshold(std::int16_t freeNodeCount);

// Seeks the wall structure from the walker's node, then grows a wall back
// from the joined node it reached, one free post at a time.
void GrowFrom(Dungeon& dungeon, console::Random& random);
// Joins every interior post outside the room: random starts until the free
// count falls to the threshold, then a sweep over the node grid.
void GrowWalls(Dungeon& dungeon, console::Random& random);
// Builds one dungeon: room size and position, floor, outer walls, posts, the
// room, the wall growth and the door, each step a helper of its own in that
// order. Nothing is drawn.
void GenerateDungeon(Dungeon& dungeon, console::Random& random);

}  // namespace pathtime
