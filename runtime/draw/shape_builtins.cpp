// Shape and primitive builtins: each converts its arguments and calls one
// shape of the drawing core; none produces a result.
#include "runtime/draw/draw_builtins_internal.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"
#include "runtime/script/arg_getters.h"

namespace {

// Reads script arguments by fixed position through short getters and hands them to the GR_Draw_
// functions, which look up draw colour, alpha and depth themselves. No argument count is checked
// here, so the positions must match what the script passes. The routines keep nothing between
// calls, but the vertex routines name no primitive kind or texture and so rely on a begin routine
// having run first.
float F(RValue* args, int i) { return QVGetFloat(args, i); }
int32_t I(RValue* args, int i) { return QVGetInt32(args, i); }
bool B(RValue* args, int i) { return QVGetBool(args, i); }
// A few outline flags are read as floats and count when above 0.
bool FloatFlag(RValue* args, int i) { return QVGetFloat(args, i) > 0.0f; }

}  // namespace

BUILTIN_ROUTINE(F_DrawPoint) { GR_Draw_Point(F(args, 0), F(args, 1)); }
BUILTIN_ROUTINE(F_DrawPointColour) { GR_Draw_Point_Colour(F(args, 0), F(args, 1), I(args, 2)); }
BUILTIN_ROUTINE(F_DrawLine) { GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
BUILTIN_ROUTINE(F_DrawLineColour) {
    GR_Draw_Line_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), I(args, 5));
}
// The width is spread evenly about the line, so 4 reaches 2 to either side; a line of zero length
// draws nothing.
BUILTIN_ROUTINE(F_DrawLineWidth) { GR_Draw_Line_Width(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
BUILTIN_ROUTINE(F_DrawLineWidthColour) {
    GR_Draw_Line_Width_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5), I(args, 6));
}
BUILTIN_ROUTINE(F_DrawRectangle) { GR_Draw_Rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)); }
BUILTIN_ROUTINE(F_DrawRectangleColour) {
    // The colours go to top left, top right, bottom right and bottom left after the corners are
    // ordered, so swapping the two corner points does not move them.
    GR_Draw_Rectangle_Colours(F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), I(args, 5), I(args, 6),
                              I(args, 7), B(args, 8));
}
BUILTIN_ROUTINE(F_DrawRoundRect) {
    // The 10s are corner diameters, not radii: RoundRect halves them, giving arcs of radius 5
    // unless the box is narrower or lower than 10.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, B(args, 4));
}
BUILTIN_ROUTINE(F_DrawRoundRectExt) {
    // FloatFlag makes 0.2 an outline and any negative number a fill; F_DrawRoundRect reads its
    // flag through B instead.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), FloatFlag(args, 6));
}
BUILTIN_ROUTINE(F_DrawRoundRectColour) {
    // Argument 4 colours the middle and 5 the rim. An outline shows the rim colour alone, since
    // RoundRect overwrites the centre vertex.
    GR_Draw_RoundRect_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, I(args, 4), I(args, 5),
                             B(args, 6));
}
BUILTIN_ROUTINE(F_DrawRoundRectColourExt) {
    GR_Draw_RoundRect_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                             I(args, 7), B(args, 8));
}
BUILTIN_ROUTINE(F_DrawTriangle) {
    GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), FloatFlag(args, 6));
}
BUILTIN_ROUTINE(F_DrawTriangleColour) {
    GR_Draw_Triangle_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                            I(args, 7), I(args, 8), B(args, 9));
}
BUILTIN_ROUTINE(F_DrawCircle) { GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), B(args, 3)); }
BUILTIN_ROUTINE(F_DrawCircleColour) {
    GR_Draw_Circle_Colour(F(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4), B(args, 5));
}
// The floats are opposite corners of the bounding box: 10, 20, 50, 40 gives radii 20 and 10.
BUILTIN_ROUTINE(F_DrawEllipse) { GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)); }
BUILTIN_ROUTINE(F_DrawEllipseColour) {
    GR_Draw_Ellipse_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), I(args, 5), B(args, 6));
}
// The head is never longer than the line: size 20 on a line of length 12 gives a head of 12.
BUILTIN_ROUTINE(F_DrawArrow) { GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
BUILTIN_ROUTINE(F_DrawButton) { GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)); }
BUILTIN_ROUTINE(F_DrawHealthbar) {
    // The middle colour is an even mix of these two. An amount of 75 is then merged with factor
    // 0.5 between the middle and maximum colours.
    int32_t minColour = I(args, 6), maxColour = I(args, 7);
    GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5), minColour,
                      Colour_Merge(minColour, maxColour, 0.5f), maxColour, I(args, 8), B(args, 9), B(args, 10));
}
BUILTIN_ROUTINE(F_DrawPrimitiveBegin) { GR_Draw_Primitive_Begin(I(args, 0), -1); }
// Texture handles are 64-bit in shaders.h, so I, which returns an int32_t, would narrow this one.
BUILTIN_ROUTINE(F_DrawPrimitiveBeginTexture) { GR_Draw_Primitive_Begin(I(args, 0), QVGetPtrOrNumber(args, 1)); }
BUILTIN_ROUTINE(F_DrawPrimitiveEnd) { GR_Draw_Primitive_End(); }
BUILTIN_ROUTINE(F_DrawVertex) { GR_Draw_Vertex(F(args, 0), F(args, 1)); }
BUILTIN_ROUTINE(F_DrawVertexColour) { GR_Draw_Vertex_Colour(F(args, 0), F(args, 1), I(args, 2), F(args, 3)); }
BUILTIN_ROUTINE(F_DrawVertexTexture) { GR_Draw_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
// Texture coordinates follow the position, which moves the colour from argument 2 in
// F_DrawVertexColour to 4 here.
BUILTIN_ROUTINE(F_DrawVertexTextureColour) {
    GR_Draw_Vertex_Texture_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), F(args, 5));
}
