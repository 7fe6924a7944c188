// Read-only questions the NC side asks the workpiece grid: where a rapid
// first meets material, how high the tool must stand over a point to touch
// nothing, and the highest material along a move. None of them changes the
// grid, the active tool or any result record.
#pragma once

#include <array>

// Start value of the height maxima: "nothing found yet".
inline constexpr double kNoHeightFound = -9999999.0;

// The first grid point inside the X-Y rectangle of start and end (program
// coordinates, X and Y used, no tool radius added) that stands strictly above
// the tool tip at the programmed tool-axis value z; rows in increasing order,
// columns in increasing order within a row. Writes its X and Y (program
// coordinates) into out and returns 1; 0 when there is none, when no
// workpiece is defined, or in the path displays (run mode 4 and above).
int FindRapidCollisionPoint(const std::array<double, 3>& start, const std::array<double, 3>& end,
                            double z, std::array<double, 2>& out);

// The tip height, never below p[2], to which the tool with its axis at grid
// X p[0], Y p[1] must rise so that its envelope, widened by the cutter
// clearance margin, stays on or above every grid point in reach. p[2] when
// the reach square misses the grid.
float ToolContactHeight(const std::array<double, 3>& p);

// The highest material along a move given in program coordinates: for a
// move parallel to X or Y (tool-axis moves included) the highest
// ToolContactHeight over samples one move pitch apart, else the highest grid
// height in the move's rectangle widened by the tool's reach radius. Without
// any material in reach the higher end Z.
float MaxHeightAlongMove(const std::array<double, 3>& start, const std::array<double, 3>& end);

// The tool's reach from its axis that the two height queries above look at.
double ToolReachRadius();
