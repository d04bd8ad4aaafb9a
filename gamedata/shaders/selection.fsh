#version 330 core
// A text box's selection, set for two draws of its surfaces at one place:
// first the selection surface (opaque white over the selected characters,
// transparent elsewhere), then the text surface. The selection surface is
// also bound as `sf_selection`, so the first draw is the one whose own texel
// equals the selection's: it paints the background colour where the
// selection is white. The second turns text over the selection into the
// selected-text colour and lets the other text through at the box's alpha.
// (A text texel that is itself opaque white over the selection reads as the
// first draw and shows the background colour.)
in vec4 v_Colour;
in vec2 v_Tex;
uniform sampler2D kx_BaseTexture;
uniform sampler2D sf_selection;
uniform vec4 selection_color_text;
uniform vec4 selection_color_background;
uniform float alpha;
out vec4 out_Colour;
void main() {
    vec4 base = texture(kx_BaseTexture, v_Tex);
    vec4 selection = texture(sf_selection, v_Tex);
    if (base == selection) {
        out_Colour = vec4(selection_color_background.rgb, selection_color_background.a * selection.a);
    } else if (selection.a > 0.5) {
        out_Colour = vec4(selection_color_text.rgb, selection_color_text.a * base.a);
    } else {
        out_Colour = vec4(base.rgb, base.a * alpha);
    }
}
