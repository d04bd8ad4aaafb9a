// The clipboard through SDL (which keeps the text in the process when the
// desktop has no clipboard, as in headless runs).
#include "platform/clipboard.h"

#include <SDL.h>

bool PlatClipboard_SetText(const std::string& text) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_SetClipboardText(text.c_str());
    char* back = SDL_GetClipboardText();
    bool ok = back && text == back;
    SDL_free(back);
    return ok;
}

std::string PlatClipboard_GetText() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

bool PlatClipboard_HasText() {
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText() == SDL_TRUE;
}
