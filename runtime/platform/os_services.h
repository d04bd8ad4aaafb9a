// The machine's services behind the platform builtins: opening an address in
// the user's browser (or a file in its program), system information, screen
// DPI, the user's language and country, the system's version and whether the
// machine is connected.
//
// Opening goes through the desktop's opener, started with posix_spawn and the
// address as its one argument: no shell ever reads the address, so nothing in
// it can change what runs. The launcher is a service so tests can see the
// argument vector without starting a browser.
#pragma once

#include <cstdint>
#include <string>

struct UrlLauncherServices {
    // Starts argv[0] (searched in PATH) with the null-terminated argv, not
    // waiting for it; true when it started. Until the program installs the
    // real one, nothing starts.
    bool (*launch)(const char* const* argv) = [](const char* const*) { return false; };
};
extern UrlLauncherServices g_UrlLauncherServices;

// The real launcher: posix_spawnp, children reaped as they end.
bool OsServices_SpawnDetached(const char* const* argv);
// Reaps every launched child that has ended (never waits).
void OsServices_ReapLaunched();

// How url_open treats its text.
enum class UrlTarget {
    File,         // no scheme (or a drive letter): a file the sandbox resolves
    Address,      // an http:, https: or mailto: address
    Unsupported,  // any other scheme (file:, javascript:, vbscript:, data: ...)
};
UrlTarget Url_Classify(const char* text);
// "\" as "/", runs of "/" made one, and the run right after a ":" made two
// (a single one there stays single).
std::string Url_Normalise(const char* text);
// "file://" and the absolute path, every byte outside the unreserved set and "/"
// percent-encoded.
std::string Url_FileUri(const std::string& path);
// Hands a normalised address to the opener: 0 when it started, 1 otherwise
// (also for a text whose scheme is not a well-formed one, or is none of
// http, https, mailto and file).
double OpenURL(const char* url);

// Digest text of the machine's identifier keyed to this runtime, so the raw
// identifier is never handed out; "NOT SUPPORTED" when there is none.
std::string Machine_GetIdentifier();
// Fills a new ds_map of system information; its index.
int32_t OsInfo_CreateMap();

double Display_GetDpiX();
double Display_GetDpiY();
// The user's language (ISO 639-1, "it") and country ("IT") from the locale
// environment; "en" and "US" for the C locale or none.
const char* Os_GetLanguage();
const char* Os_GetRegion();
// The kernel's release as major x 65536 + minor; -1 when unknown.
double Os_GetVersion();
// Whether a network interface other than loopback is up with an address.
bool Net_IsConnected();
// The window's drawing size: the back buffer the frame is presented from.
double Window_GetBackBufferWidth();
double Window_GetBackBufferHeight();

// Parses a locale name ("it_IT.UTF-8@euro") into its language and country;
// exposed for tests.
void Os_ParseLocale(const char* locale, std::string* language, std::string* region);
// Parses a kernel release ("6.1.0-18-amd64"); -1 when it has no major.minor.
double Os_ParseRelease(const char* release);
