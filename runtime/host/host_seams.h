// The host's calls into the other areas while it starts up, loads the game
// data and prepares the game: messages and exit, names for error texts, the
// tables emptied and filled around the walk, and the start-up steps of
// graphics, audio, scripts and objects. A call into an area that is not
// built yet (time lines, sequences, paths, extensions) does what a game
// without those assets needs, and says so beside it.
#pragma once

#include <cstdint>

struct GameChunk;
struct TexturePage;

// Writes the text on the runner console and standard error and shows it in a message box
// (answered at once when no dialog can be shown).
void Host_ShowMessage(const char* caption, const char* text);
// Asks for the game file with a file chooser; empty when cancelled.
const char* Host_ChooseGameFile();
// Ends the process with the exit code (tests replace it to see the code).
[[noreturn]] void Host_Exit(int code);
using HostExitHandler = void (*)(int code);
// A handler that does not return (throws, or ends the process); null restores std::exit.
HostExitHandler Host_SetExitHandler(HostExitHandler handler);

// Names for error texts: an object's, a time line's and the current room's;
// "<undefined>" when there is none (no time lines are loaded yet, so every
// time line's).
const char* Host_ObjectName(int32_t objectIndex);
const char* Host_TimelineName(int32_t timelineIndex);
const char* Host_CurrentRoomName();
// Clears all keyboard, mouse and character input state.
void Host_ClearInput();
// Ends the tick loop (posts the quit message): the main loop's next drain of
// the messages takes g_QuitPosted as the quit message.
void Host_PostQuit();
extern bool g_QuitPosted;

// Records the working directory for the builtin variables (keeps one recorded before).
void GameData_RecordWorkingDirectory();

// The compiled-code descriptor: created by the load, freed by Code_FreeTables.
// Returns the compiled-code entry count.
uint32_t GameData_CreateCodeDescriptor();
void GameData_FreeCodeDescriptor();

// Extensions declared in the game data, read by the pre-scan.
bool GameData_PrescanExtensions(const GameChunk& chunk);
// The variable table, read by the pre-scan.
bool GameData_PrescanVariables(const GameChunk& chunk);

// Every asset table emptied before the walk (sprites, backgrounds, paths,
// scripts, fonts, timelines, objects, rooms; the camera manager with the new
// game model).
void GameData_ResetTables();
// Variable slots, the global object and the collector's generations before the walk.
void GameData_BeforeWalk();
// After the walk: fallback texture, font shaders, binding of the compiled code.
// False when a name of the compiled code cannot be bound (the load stops).
bool GameData_AfterWalk();

// A texture for one texture page; returns its texture id, through the
// graphics back end's game-data services (runtime/data/game_image.h).
int32_t GameData_CreatePageTexture(const TexturePage& page, uint32_t pageIndex);
// Links the texture groups to their pages.
void GameData_LinkTextureGroups();
// The texture-group and embedded-image chunks through the graphics back end's
// readers (its game-data services); skipped until it installs them. A chunk
// its reader refuses is rejected here.
bool GameData_ReadTextureGroups(const GameChunk& chunk);
bool GameData_ReadEmbeddedImages(const GameChunk& chunk);
// The header's game speed for the game clock (new game model).
void GameData_SetGameSpeed(double framesPerSecond);

// Steps of start-up that belong to other subsystems; false when they fail.
// Time lines and sequences are not loaded yet: their steps have nothing to do.
bool GameData_InitGraphics();
bool GameData_PrepareAudio();
bool GameData_PrepareGameState();
bool GameData_PrepareScripts();
bool GameData_PrepareTimelines();
bool GameData_PrepareObjects();
bool GameData_PrepareSequences();
void GameData_FinishAudio();
void GameData_PushRenderStates();
// Frees the paths and the timelines at shutdown (none are loaded yet).
void GameData_FreePathsAndTimelines();
