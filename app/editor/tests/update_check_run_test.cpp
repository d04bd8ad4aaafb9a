// The version check in the editor, against a page served on 127.0.0.1: a
// newer version shows the panel, whose yes hands the maker's address to the
// browser (a stand-in `xdg-open` first on PATH records it) and whose no
// closes it; the same version shows nothing; a missing page says so. Only
// this start's page counts.
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/editor/palette.h"
#include "app/editor/tests/editor_run_support.h"
#include "app/editor/update_check.h"
#include "runtime/io/tests/loopback_http_server.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

const char* const kNoPage = "Impossibile trovare gli aggiornamenti: controlla la connessione internet.";

TEST(UpdateVersions, AreComparedAsDecimalNumbers) {
    struct Case {
        const char* theirs;
        bool newer;
    };
    for (const Case& c : {Case{"1.7", true}, Case{"9.0", true}, Case{"1.653", false}, Case{"1.65", false},
                          Case{"1.10", false}, Case{"1.6530", false}, Case{"1.7a", false}, Case{"", false}})
        EXPECT_EQ(Upd_IsNewer(c.theirs, "1.653"), c.newer) << c.theirs;
}

class UpdateCheckRun : public EditorRun {
protected:
    void SetUp() override {
        EditorRun::SetUp();
        m_bin = SaveArea().parent_path() / "bin";
        fs::create_directories(m_bin);
        m_opened = SaveArea().parent_path() / "opened.txt";
        std::ofstream(m_bin / "xdg-open") << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '"
                                          << m_opened.string() << "'\n";
        fs::permissions(m_bin / "xdg-open", fs::perms::owner_all);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (m_bin.string() + ":" + m_path).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", m_path.c_str(), 1);
        EditorRun::TearDown();
    }

    // The settings of a start that checks at `address`, in automatic mode.
    void Settings(const std::string& address) {
        WriteSaveFile("setting.ini", "[Orvena]\r\nmodalita_aggiornamenti=\"automatici\"\r\nprima_volta=\"0\"\r\n"
                                     "indirizzo_aggiornamenti=\"" + address + "\"\r\n");
    }

    // Waits, in a frame, for the page's download to land in the save area
    // (the page goes there whole when the answer is complete).
    void AwaitPage() const {
        for (int i = 0; i < 600 && !fs::exists(SaveArea() / "versione_orvena.ini"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::string Opened() const {
        for (int i = 0; i < 600 && !fs::exists(m_opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(m_opened);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static CInstance* Controller() {
        return Rh_InstanceOf(Builtin("instance_find", {RValue(double(kObjectUpdateCtrl)), RValue(0)}));
    }
    static int Count(int object) { return int(Rh_Number(Builtin("instance_number", {RValue(double(object))}))); }

    fs::path m_bin, m_opened;
    std::string m_path;
};

LoopbackHttpServer::Handler Serving(int status, std::string body) {
    return [status, body](LoopbackHttpServer&, int socket, const LoopbackHttpServer::Request&) {
        const std::string reason = status == 200 ? "OK" : "Not Found";
        const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        (void)!write(socket, reply.data(), reply.size());
    };
}

std::string Address(const LoopbackHttpServer& server) { return "http://127.0.0.1:" + std::to_string(server.Port()); }

TEST_F(UpdateCheckRun, ANewerVersionShowsThePanelAndYesHandsTheAddressToTheBrowser) {
    LoopbackHttpServer server(Serving(200, "[Orvena]\r\nversione_attuale=\"9.0\"\r\n"));
    Settings(Address(server));
    std::vector<uint8_t> before, panel;
    bool visible = false;
    std::string version;
    int buttons = -1, after = -1, afterButtons = -1;
    Timeline t;
    t.Wait(2).Do([&] {
        AwaitPage();
        before = EditorFrame();
    });
    t.Wait(16).Do([&] {
        panel = EditorFrame();
        if (CInstance* c = Controller()) {
            visible = Rh_True(Rh_GetBuiltin(c, g_var_visible));
            version = Rh_String(Rh_Get(c, g_var_act_vers));
        }
        buttons = Count(kObjectTastoUpdate) + Count(kObjectTastoCambiamenti);
    });
    t.Do([] { Press(750, 525); }).Do([] { Release(750, 525); }).Wait(2).Do([&] {
        after = Count(kObjectUpdateCtrl);
        afterButtons = Count(kObjectTastoUpdate) + Count(kObjectTastoCambiamenti);
    });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_TRUE(visible);
    EXPECT_EQ(version, "9.0");
    EXPECT_EQ(buttons, 3);
    // The shade over the editor: the white code area goes dark.
    ASSERT_FALSE(panel.empty());
    EXPECT_EQ(Pixel(before, 100, 650), 0xFFFFFFu);
    EXPECT_LT(int(Pixel(panel, 100, 650) & 0xFF), 120) << std::hex << Pixel(panel, 100, 650);
    EXPECT_EQ(Opened(), "1\n" + Address(server) + "\n");
    EXPECT_EQ(after, 0);
    EXPECT_EQ(afterButtons, 0);
    // Nothing was fetched but the page, nothing written or started.
    for (const char* name : {"Orvena_installer.exe", "installer.bat"}) EXPECT_FALSE(fs::exists(SaveArea() / name)) << name;
}

TEST_F(UpdateCheckRun, NoClosesThePanelAndTheToolbarWorksAgain) {
    LoopbackHttpServer server(Serving(200, "[Orvena]\r\nversione_attuale=\"9.0\"\r\n"));
    Settings(Address(server));
    int shown = -1, left = -1, constructs = -1;
    Timeline t;
    t.Wait(2).Do([&] { AwaitPage(); });
    t.Wait(16).Do([&] { shown = Count(kObjectTastoUpdate); });
    t.Do([] { Press(550, 525); }).Do([] { Release(550, 525); }).Wait(2).Do([&] { left = Count(kObjectUpdateCtrl); });
    t.Do([] { Press(370, 23); }).Do([] { Release(370, 23); }).Wait(2).Do([&] { constructs = Count(kObjectCostruttoInt); });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(constructs, 6);
    EXPECT_FALSE(fs::exists(m_opened));
}

struct PageCase {
    int status;
    const char* body;
    bool earlierPage;  // a 9.0 page left by an earlier start
    const char* message;
};

// The same version: nothing. A 404 or a page without the key: the message.
// A page left by an earlier start is never read.
TEST_F(UpdateCheckRun, TheSameVersionEndsQuietlyAndAMissingPageSaysSo) {
    const PageCase cases[] = {
        {200, "[Orvena]\r\nversione_attuale=\"1.653\"\r\n", false, nullptr},
        {404, "<html>no</html>", false, kNoPage},
        {404, "<html>no</html>", true, kNoPage},
        {200, "<html>nessuna versione</html>", false, kNoPage},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.earlierPage ? " with an earlier page" : ""));
        fs::remove_all(SaveArea());
        LoopbackHttpServer server(Serving(c.status, c.body));
        Settings(Address(server));
        if (c.earlierPage) WriteSaveFile("versione_orvena.ini", "[Orvena]\r\nversione_attuale=\"9.0\"\r\n");
        int controllers = -1, panels = -1;
        Timeline t;
        t.Wait(2).Do([&] { AwaitPage(); });
        t.Wait(18).Do([&] {
            controllers = Count(kObjectUpdateCtrl);
            panels = Count(kObjectTastoUpdate);
        });
        const ProgramRunResult result = RunEditor(t.frame + 1, t);
        EXPECT_EQ(controllers, 0);
        EXPECT_EQ(panels, 0);
        if (c.message) {
            ASSERT_EQ(result.messages.size(), 1u);
            EXPECT_EQ(result.messages[0], c.message);
        } else {
            EXPECT_TRUE(result.messages.empty());
        }
    }
}

}  // namespace
}  // namespace editor_test
