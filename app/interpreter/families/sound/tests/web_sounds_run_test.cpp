// Sounds on the web in a run on the null audio device, served by a local
// HTTP server that holds each download until the test lets it go: the
// sound plays when it arrives, commands that name an address on its way
// join its one download, the stream's id reaches the program's variables,
// and the run's end deletes the downloaded file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"
#include "gamedata/asset_indices.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/audio/tests/test_ogg.h"
#include "runtime/io/tests/loopback_http_server.h"

namespace {

using namespace elements_run;

constexpr int kObjectPlaced = game_object::audio_dinamico;
constexpr int kObjectDownloader = game_object::obj_get_audio;
constexpr int kObjectMelodyPlayer = game_object::melodia_ctrl;

class WebSoundsRun : public ElementsRun {
protected:
    WebSoundsRun()
        : ElementsRun("web_sounds_run"),
          m_server([this](LoopbackHttpServer& server, int socket, const LoopbackHttpServer::Request& request) {
              server.Hold(request.path);
              LoopbackHttpServer::Send(socket, LoopbackHttpServer::Response(200, m_ogg));
          }) {
        const std::vector<uint8_t> ogg = EncodeSine(1, 22050, 22050);
        m_ogg.assign(ogg.begin(), ogg.end());
    }

    // The program's way of writing the server's address of a path.
    std::string Web(const std::string& path) const {
        return "\"internet/127.0.0.1:" + std::to_string(m_server.Port()) + path + "\"";
    }

    // Waits, within a bound, until `count` requests have reached the server.
    bool AwaitRequests(int count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_server.HeldSoFar() < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_server.HeldSoFar() >= count;
    }

    // The files a download left in the save area: a number's name and ".ogg".
    std::vector<std::string> Downloaded() const {
        std::vector<std::string> names;
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(SaveArea(), failed)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".ogg" && std::isdigit(uint8_t(name[0])))
                names.push_back(name);
        }
        return names;
    }

    static int Entries(const std::string& name) {
        CInstance* controller = Controller();
        int n = 0;
        for (int v = 0; v < int(Rh_Real(controller, g_var_vari_size)); ++v)
            n += Rh_String(Rh_Get(controller, g_var_vari, v)) == name;
        return n;
    }

    std::string m_ogg;
    LoopbackHttpServer m_server;
};

struct Live {
    int sound;
    float gain;
};

std::vector<Live> LiveVoices() {
    std::vector<Live> live;
    for (int i = 0;; ++i) {
        const SAudioVoice* v = Audio_VoiceAt(i);
        if (!v) break;
        if (v->active && v->stopCountdown == 0) live.push_back({int(v->soundId), Audio_SoundGetGain(int32_t(v->voiceId))});
    }
    return live;
}

// One address, named by a play and by a variable's load at the start and by
// a load every frame: one request, one downloader; nothing plays before the
// file is there. Then the play starts at its gain, the variable set before
// is updated in place and the one set only by the loop's load is appended,
// both with the stream's id, and after the run the file is gone.
TEST_F(WebSoundsRun, AnAddressIsFetchedOnceAndEveryCommandNamingItGetsItsStream) {
    const std::string web = Web("/suono.ogg");
    struct {
        int downloaders = -1;
        size_t voicesBefore = 99;
        int arrivedAt = -1;
        std::vector<Live> voices;
        std::string w, z;
        int wEntries = -1, zEntries = -1;
        std::vector<std::string> files;
    } seen;
    const ProgramRunResult result = Run(
        "INIZIA\nw = 5\nsuona --> (SUONO: " + web + ") (VOLUME: 0.5) (RIPETI_SUONO: 1)\nw = ottieni suono --> (NOME: " + web +
            ")\nCICLO CONTINUO\nz = ottieni suono --> (PERCORSO: " + web + ")\n",
        120, [&](int frame) {
            if (frame == 6) {
                ASSERT_TRUE(AwaitRequests(1));
                seen.downloaders = int(InstancesOf(kObjectDownloader).size());
                seen.voicesBefore = LiveVoices().size();
                m_server.Release("/suono.ogg");
            }
            if (frame > 6 && seen.arrivedAt < 0 && ProgramValue("w") != "5") {
                seen.arrivedAt = frame;
            }
            // Two frames after the arrival, the loop's own load has run again.
            if (seen.arrivedAt > 0 && frame == seen.arrivedAt + 2) {
                seen.voices = LiveVoices();
                seen.w = ProgramValue("w");
                seen.z = ProgramValue("z");
                seen.wEntries = Entries("w");
                seen.zEntries = Entries("z");
                seen.files = Downloaded();
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(m_server.Requests().size(), 1u);
    EXPECT_EQ(seen.downloaders, 1);
    EXPECT_EQ(seen.voicesBefore, 0u);
    ASSERT_GT(seen.arrivedAt, 0);
    ASSERT_EQ(seen.voices.size(), 1u);
    EXPECT_GE(seen.voices[0].sound, 300000);
    EXPECT_FLOAT_EQ(seen.voices[0].gain, 0.5f);
    EXPECT_EQ(seen.w, std::to_string(seen.voices[0].sound));
    EXPECT_EQ(seen.z, seen.w);
    EXPECT_EQ(seen.wEntries, 1);
    EXPECT_EQ(seen.zEntries, 1);
    EXPECT_EQ(seen.files.size(), 1u);
    EXPECT_TRUE(Downloaded().empty());
}

// Two addresses, one placed as a positioned sound and one the instrument of
// a melody: each download acts on its own arrival only, and the one still
// held when the other arrives has done nothing yet.
TEST_F(WebSoundsRun, TwoDownloadsActOnlyOnTheirOwnArrival) {
    struct {
        int placedBefore = -1, playersBefore = -1;
        int placed = -1, players = -1;
        double placedSound = -1, instrument = -1;
        double melodyIndex = -1;
        bool placedPlays = false;
        double againSound = -1;
    } seen;
    int released = 0;
    // Once the first address is there, a positioned sound naming it again
    // plays its stream at once.
    const ProgramRunResult result = Run(
        "INIZIA\nw = 0\nsuona audio dinamico --> (SUONO: " + Web("/vicino.ogg") +
            ") (NOME: voce) (X: 40) (RIPETI_SUONO: 1)\nw = ottieni suono --> (NOME: " + Web("/vicino.ogg") +
            ")\nsuona melodia --> (SUONO: " + Web("/piano.ogg") +
            ") (NOTE: Do-Re-) (BPM: 120)\nCICLO CONTINUO\nse w > 0 allora\nsuona audio dinamico --> (SUONO: " +
            Web("/vicino.ogg") + ") (NOME: dopo) (RIPETI_SUONO: 1)\nw = -1\n.\n",
        120, [&](int frame) {
            if (frame == 6) {
                ASSERT_TRUE(AwaitRequests(2));
                m_server.Release("/vicino.ogg");
                released = frame;
            }
            const std::vector<CInstance*> placed = InstancesOf(kObjectPlaced);
            const std::vector<CInstance*> players = InstancesOf(kObjectMelodyPlayer);
            if (released && seen.placedBefore < 0 && !placed.empty()) {
                seen.placedBefore = int(placed.size());
                seen.playersBefore = int(players.size());
                seen.placedSound = Rh_Number(Rh_Get(placed[0], g_var_suono));
            }
            if (seen.placedBefore > 0 && !seen.placedPlays) {
                for (int i = 0; const SAudioVoice* v = Audio_VoiceAt(i); ++i)
                    if (v->active && v->emitter && v->emitter->x == 40 && v->soundId == uint32_t(seen.placedSound))
                        seen.placedPlays = true;
                if (!seen.placedPlays) return;
                m_server.Release("/piano.ogg");
            }
            if (seen.placedBefore > 0 && seen.players < 0 && !players.empty()) {
                seen.players = int(players.size());
                seen.placed = int(placed.size());
                for (CInstance* p : placed)
                    if (Rh_String(Rh_Get(p, g_var_nome)) == "dopo") seen.againSound = Rh_Number(Rh_Get(p, g_var_suono));
                seen.instrument = Rh_Number(Rh_Get(players[0], g_var_suono));
                seen.melodyIndex = Rh_Number(Rh_Get(Controller(), g_var_mel_index));
            }
        });
    // The arrival's own positioned sound, and the one the loop makes in the
    // same frame, once the variable holds the stream.
    EXPECT_EQ(seen.placedBefore, 2);
    EXPECT_EQ(seen.playersBefore, 0);
    EXPECT_GE(seen.placedSound, 300000);
    EXPECT_TRUE(seen.placedPlays);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(m_server.Requests().size(), 2u);
    EXPECT_EQ(seen.players, 1);
    EXPECT_EQ(seen.placed, 2);
    EXPECT_EQ(seen.againSound, seen.placedSound);
    EXPECT_GE(seen.instrument, 300000);
    EXPECT_NE(seen.instrument, seen.placedSound);
    // The command counted its melody, and so did the arrival.
    EXPECT_EQ(seen.melodyIndex, 2);
}

}  // namespace
