// Shapes as vertices in the graphics back end's batch, in the draw colour
// and alpha: points, lines, rectangles, round rectangles, triangles,
// ellipses and circles, arrows, health bars, buttons, clears, and the
// primitives scripts build vertex by vertex. Coordinates are room (or view)
// units; colours are BGR; the batch draws when the back end flushes it.
// Nothing here allocates: every shape writes straight into the batch.
#pragma once

#include <cstdint>

// The primitive offset, added where each shape says (1, 1; nothing changes it).
extern float g_PrimitiveOffsetX, g_PrimitiveOffsetY;

void GR_Draw_Point(float x, float y);
void GR_Draw_Point_Colour(float x, float y, int32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Colour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2);
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Width_Colour(float x1, float y1, float x2, float y2, float width, int32_t colour1,
                               int32_t colour2);
// Corner colours (BGR) for the top-left, top-right, bottom-right and
// bottom-left corners, each with the draw alpha.
void GR_Draw_Rectangle_Colours(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, int32_t c3,
                               int32_t c4, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRect_Colour(float x1, float y1, float x2, float y2, float rx, float ry, int32_t centre,
                              int32_t edge, bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_Triangle_Colour(float x1, float y1, float x2, float y2, float x3, float y3, int32_t c1, int32_t c2,
                             int32_t c3, bool outline);
// The ellipse inscribed in the box; centre and edge are colour words.
void GR_Draw_Ellipse_Colours(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Ellipse_Colour(float x1, float y1, float x2, float y2, int32_t centre, int32_t edge, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_Circle_Colour(float x, float y, float r, int32_t centre, int32_t edge, bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, int32_t back, int32_t minColour,
                       int32_t midColour, int32_t maxColour, int32_t direction, bool showBack, bool showBorder);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// Every bound target in the colour word: colour, depth 1 and stencil 0.
void GR_Draw_Clear(uint32_t colourWord);
void GR_Draw_Clear_Alpha(int32_t colour, float alpha);

// Script-built primitives: a begin, up to 1001 vertices, an end that submits
// them all. Only a begin resets the count; an end may submit again.
constexpr int32_t kPrimitiveMaxVertices = 1001;
// texture: a texture index, -1 for none, or (above 16384) a texture page entry.
void GR_Draw_Primitive_Begin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_Vertex_Colour(float x, float y, int32_t colour, float alpha);
void GR_Draw_Vertex_Texture(float x, float y, float u, float v);
void GR_Draw_Vertex_Texture_Colour(float x, float y, float u, float v, int32_t colour, float alpha);
void GR_Draw_Primitive_End();
int32_t GR_Draw_Primitive_Vertex_Count();
