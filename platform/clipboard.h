// The desktop clipboard's text, UTF-8.
#pragma once

#include <string>

bool PlatClipboard_SetText(const std::string& text);
std::string PlatClipboard_GetText();
bool PlatClipboard_HasText();
