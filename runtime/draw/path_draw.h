// Paths and motion-planning grids drawn into the vertex batch.
#pragma once

class CPath;
class CGrid;

// A line strip through the path, one vertex per 4 units of its length (none
// for a path shorter than 2); absolute draws it where it lies, otherwise it
// is moved so that its start lies at (x, y). Current colour, alpha and depth.
void Path_Draw(const CPath& path, float x, float y, bool absolute);
// Every cell a filled rectangle: red where blocked, green where free.
void MPGrid_Draw(const CGrid& grid);

// draw_path, of the graphics module.
void PathDraw_RegisterGraphicBuiltins();
// mp_grid_draw, of the game module.
void PathDraw_RegisterGameBuiltins();
