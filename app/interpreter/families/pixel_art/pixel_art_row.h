// The pixel-art command written as its language row (command_rows.h).
#pragma once

struct CommandRow;

const CommandRow& PixelArt_Row();
