// The texture and texture-group builtins, and the tileset queries.
#pragma once

void TextureBuiltins_Register();
void TilesetBuiltins_Register();
