// The live-wallpaper link: in wallpaper mode a companion process on this
// machine shows the wallpaper's settings panel. The script declares its
// settings once (wallpaper_set_config); the link sends the declaration and the
// current values over TCP to "localhost" port 38183, merges what the companion
// sends back into the configuration struct (wallpaper_config) and raises the
// wallpaper event (Other 79) on every active instance.
//
// Wire format, both ways: a u32 length L (little-endian), then L bytes of
// UTF-8 JSON. The companion's bytes are untrusted: a length is checked
// against the message buffer before anything is copied, a message split over
// receives is kept until its rest arrives, and a length no buffer can hold
// drops the connection (the next interval connects again).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qvSocket;
struct RValue;

class NetworkManager {
public:
    static constexpr int32_t kBufferSize = 0x10000;
    // The most text one message may carry: received, its length prefix and
    // text fit one receive; sent, they fit the send buffer.
    static constexpr int32_t kMaxReceived = kBufferSize - 4;
    static constexpr int32_t kMaxSent = kBufferSize + 1 - 4;
    static constexpr int64_t kInterval = 10000000;  // microseconds between attempts and pings

    NetworkManager();
    ~NetworkManager();

    // One connection attempt, unless a socket exists; returns at once.
    void Connect();
    // Once per step: every interval a connection attempt and a ping, then
    // every whole message received handled in order.
    void Process();
    // The text as one message; the send's result, -1 without a socket or for
    // a text longer than kMaxSent (refused with a console line).
    int Send(const char* text, int32_t length);
    void HandleMessage(const char* text);

    bool Connected() const { return m_socket != nullptr; }

    std::string host = "localhost";
    int32_t port = 38183;
    int64_t interval = kInterval;

private:
    void DropSocket();

    std::unique_ptr<qvSocket> m_socket;
    std::vector<uint8_t> m_receive;   // kBufferSize + 1; an incomplete message waits at its start
    int32_t m_pending = 0;            // bytes of that incomplete message
    std::vector<char> m_message;      // one message's text and its NUL
    std::vector<uint8_t> m_send;
    int64_t m_lastAttempt = 0;
};

// Start-up in wallpaper mode: makes the manager unless one exists and makes
// one connection attempt.
void Wallpaper_StartNetwork();
// The manager, or null outside wallpaper mode.
NetworkManager* Wallpaper_GetNetworkManager();
// The end of a run: the manager and the configuration go.
void Wallpaper_Shutdown();

// The configuration the companion edits (see wallpaper_link.cpp).
void LiveWallpaper_SendDefinition();
void LiveWallpaper_SendConfig();
void LiveWallpaper_ApplyConfigUpdate(const RValue* value);
void LiveWallpaper_ApplyConfigJson(const char* text);
void LiveWallpaper_ResetConfig();

// wallpaper_set_config.
void Wallpaper_RegisterBuiltins();
// wallpaper_config.
void Wallpaper_Install();
// The link's messages, the last link of the frame's last update pass.
void Wallpaper_Pass();
