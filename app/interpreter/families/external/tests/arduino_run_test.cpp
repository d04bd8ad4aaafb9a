// The Arduino commands on the application's game data with our serial-port
// extension, a pseudo-terminal standing in for the board: the test holds
// the board's end and writes what the board sends between frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/orvena_run_process.h"
#include "app/runhost/tests/elements_run_support.h"

namespace fs = std::filesystem;

namespace {

using namespace elements_run;

// A pseudo-terminal: the program opens `path`, the test is the board.
class Board {
public:
    Board() {
        char name[256] = {};
        if (openpty(&m_board, &m_port, name, nullptr, nullptr) != 0) return;
        path = name;
        // Raw from the start, so what the board sends before the program
        // opens the port is kept as it is.
        termios mode;
        tcgetattr(m_port, &mode);
        cfmakeraw(&mode);
        tcsetattr(m_port, TCSANOW, &mode);
        fcntl(m_board, F_SETFL, fcntl(m_board, F_GETFL) | O_NONBLOCK);
    }
    ~Board() {
        if (m_board >= 0) close(m_board);
        if (m_port >= 0) close(m_port);
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    void Send(const std::string& bytes) const { EXPECT_EQ(write(m_board, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Everything the program sent so far.
    std::string Received() const {
        std::string bytes;
        char chunk[256];
        for (ssize_t got; (got = read(m_board, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(got));
        return bytes;
    }

    std::string path;

private:
    int m_board = -1, m_port = -1;
};

class ArduinoRun : public ElementsRun {
protected:
    ArduinoRun() : ElementsRun("arduino_run") {}
    void SetUp() override {
        ElementsRun::SetUp();
        fs::copy_file(ORVENA_ARDUINO_LIBRARY, RunDir() / "libarduino.so", fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        unsetenv("ORVENA_SERIAL_DEVICE_DIR");
        ElementsRun::TearDown();
    }
    // A folder of serial devices, each a link to a path.
    fs::path Devices(const std::vector<std::pair<std::string, std::string>>& links) {
        const fs::path folder = m_data.Dir() / "dispositivi";
        fs::create_directories(folder);
        for (const auto& [name, target] : links) fs::create_symlink(target, folder / name);
        setenv("ORVENA_SERIAL_DEVICE_DIR", folder.c_str(), 1);
        return folder;
    }
};

const std::string kConnected = "\"è connesso\"", kNotConnected = "\"connessione non riuscita\"";

// Connected by the path of its port, the board is told "Riavvia" and the
// text sent, each whole with its NUL; the framed messages it sends, in
// pieces over frames, reach the variable one by one.
TEST_F(ArduinoRun, ABoardOnItsPortIsConnectedAndExchangesTexts) {
    Board board;
    ASSERT_FALSE(board.path.empty());
    // What the board sends before each frame, and what `m` holds after the
    // frames up to the next step.
    struct Step {
        int frame;
        const char* sent;
        const char* held;
    } steps[] = {
        {6, "[inizio]ci", "|not_set|"},
        {8, "ao[fine]", "\"ciao\""},
        {10, "\r\n", "\"ciao\""},
        // Text before "[inizio]" stays, the first line feed goes.
        {12, "ab[inizio]c\nd[fine]\r\n", "\"abcd\""},
        // A "[fine]" that closes nothing, as when the board was mid-message.
        {14, "lo[fine][inizio]x[fine]\n", "\"x\""},
        // Two "[inizio]": no message, the variable keeps its value.
        {16, "[inizio]a[inizio]b[fine]\n", "\"x\""},
        {18, "[inizio]ultimo[fine]\n", "\"ultimo\""},
    };
    const std::string program = "INIZIA\na = ottieni connessione con Arduino --> (PORTA: \"" + board.path +
                                "\")\ninvia testo ad Arduino --> (TESTO: \"città\")\n"
                                "CICLO CONTINUO\nm = ottieni testo da Arduino\nultima = 0\n";
    std::string connection;
    std::vector<std::string> held;
    const ProgramRunResult result = Run(program, 21, [&](int frame) {
        if (frame == 6) connection = ProgramValue("a");
        for (const Step& step : steps) {
            if (frame == step.frame + 2) held.push_back(ProgramValue("m"));
            if (frame == step.frame) board.Send(step.sent);
        }
    });
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    EXPECT_EQ(connection, kConnected);
    std::vector<std::string> expected;
    for (const Step& step : steps) expected.push_back(step.held);
    EXPECT_EQ(held, expected);
    EXPECT_EQ(board.Received(), std::string("Riavvia\0città\0", 15));
}

// A send that gives no text sends the family's own, and the raw reading,
// written as the framed reading's words with "_raw", takes the line that
// came as it is, frame marks and all, without its line end; a frame with no
// line stores an empty one.
TEST_F(ArduinoRun, ASendWithoutTextSendsTheDefaultAndTheRawReadingTakesTheLine) {
    Board board;
    ASSERT_FALSE(board.path.empty());
    const std::string program = "INIZIA\na = ottieni connessione con Arduino --> (PORTA: \"" + board.path +
                                "\")\ninvia testo ad Arduino\nCICLO CONTINUO\nr = ottieni testo da Arduino_raw\n"
                                "ultima = 0\n";
    std::vector<std::string> lines;
    const ProgramRunResult result = Run(program, 10, [&](int frame) {
        if (frame == 6) board.Send("[inizio]7[fine]\r\n");
        if (frame >= 6) lines.push_back(ProgramValue("r"));
    });
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    EXPECT_EQ(lines, (std::vector<std::string>{"", "[inizio]7[fine]", "", ""}));
    EXPECT_EQ(board.Received(), std::string("Riavvia\0Testo di prova - Nessun testo inserito\0", 47));
}

// Without "(PORTA:" the ports COM1, COM2 ... are opened in turn: the devices
// that cannot be opened are passed over, and once the fourth connects no
// later one is opened.
TEST_F(ArduinoRun, TheScanConnectsTheFirstBoardThatAnswers) {
    Board fourth, fifth;
    const fs::path missing = m_data.Dir() / "nessuno";
    Devices({{"ttyACM0", missing.string()},
             {"ttyACM1", missing.string()},
             {"ttyACM2", missing.string()},
             {"ttyACM3", fourth.path},
             {"ttyUSB0", fifth.path}});
    std::string connection;
    Run("INIZIA\na = ottieni connessione con Arduino\nultima = 0\nCICLO CONTINUO\n", 6, [&](int frame) {
        if (frame == 5) connection = ProgramValue("a");
    });
    EXPECT_EQ(connection, kConnected);
    EXPECT_EQ(fourth.Received(), std::string("Riavvia", 8));
    EXPECT_EQ(fifth.Received(), "");
}

// No board: on a port that is not there, or on none of COM1 to COM29, the
// command answers at once, within the frame.
TEST_F(ArduinoRun, WithNoBoardTheConnectionFails) {
    Devices({});
    for (const char* command : {"ottieni connessione con Arduino --> (PORTA: \"COM3\")",
                                "ottieni connessione con Arduino"}) {
        SCOPED_TRACE(command);
        std::string connection;
        const ProgramRunResult result =
            Run("INIZIA\na = " + std::string(command) + "\nultima = 0\nCICLO CONTINUO\n", 6, [&](int frame) {
                if (frame == 5) connection = ProgramValue("a");
            });
        EXPECT_EQ(connection, kNotConnected);
        EXPECT_EQ(result.lastRoom, "main_room");
    }
}

// The wrappers over the shared buffer, against our extension and a board:
// the buffer made at the first record's size and grown only for a larger
// record or text; a number record read as its wrapper's type (the 64-bit
// float through a 32-bit one); nothing arrived, undefined; script buffers
// reached through their descriptors.
TEST_F(ArduinoRun, TheWrappersCarryRecordsThroughTheSharedBuffer) {
    Board board;
    ASSERT_FALSE(board.path.empty());
    std::vector<double> sizes;
    std::vector<std::string> answers;
    std::string intoBuffer;
    Run("INIZIA\nCICLO CONTINUO\n", 4, [&](int frame) {
        if (frame != 3) return;
        CInstance* c = Controller();
        const RValue handle = Rh_CallExtension(c, c, "arduino_create", {Rh_Text(board.path), RValue(9600)});
        auto size = [&] { sizes.push_back(Rh_Number(Rh_Call(c, c, g_fn_buffer_get_size, {Rh_GetGlobal(g_var___Arduino_buffer)}))); };
        auto answer = [&](const RValue& value) {
            answers.push_back(value.Kind() == VALUE_UNDEFINED ? "undefined" : Rh_String(value));
        };
        answer(Rh_Script(c, c, kxl_Script_arduino_read_s16, {handle}));
        size();
        const double number = 1.5;
        board.Send(std::string(reinterpret_cast<const char*>(&number), sizeof number));
        answer(Rh_Script(c, c, kxl_Script_arduino_read_f64, {handle}));
        board.Send(std::string("\xfe\xff", 2));
        answer(Rh_Script(c, c, kxl_Script_arduino_read_s16, {handle}));
        answer(Rh_Script(c, c, kxl_Script_arduino_read_text, {handle, RValue(100)}));
        size();
        board.Send("[inizio]" + std::string(40, 'x') + "[fine]");
        answer(Rh_Script(c, c, kxl_Script_arduino_read_text, {handle, RValue(100)}));
        size();
        answer(Rh_Script(c, c, kxl_Script_arduino_read_s8, {handle}));
        size();

        const RValue script = Rh_Call(c, c, g_fn_buffer_create, {RValue(8), RValue(1), RValue(1)});
        Rh_Call(c, c, g_fn_buffer_write, {script, RValue(13), Rh_Text("ehi!")});
        answer(Rh_Script(c, c, kxl_Script_arduino_write_buffer, {handle, script, RValue(1), RValue(3)}));
        board.Send("abc");
        answer(Rh_Script(c, c, kxl_Script_arduino_read_buffer, {handle, script, RValue(4), RValue(3)}));
        Rh_Call(c, c, g_fn_buffer_seek, {script, RValue(0), RValue(0)});
        intoBuffer = Rh_String(Rh_Call(c, c, g_fn_buffer_read, {script, RValue(11)}));
        // A value that is no buffer: a descriptor of zeros, nothing moved.
        answer(Rh_Script(c, c, kxl_Script_arduino_write_buffer, {handle, RValue(999), RValue(0), RValue(3)}));
    });
    EXPECT_EQ(sizes, (std::vector<double>{8, 16, 56, 56}));
    EXPECT_EQ(answers, (std::vector<std::string>{"undefined", "1.50", "-2", "undefined",
                                                 "[inizio]" + std::string(40, 'x') + "[fine]", "undefined", "3", "3",
                                                 "0"}));
    EXPECT_EQ(intoBuffer, "ehi!abc");
    EXPECT_EQ(board.Received(), "hi!");
}

}  // namespace

namespace {

// orvena-run as a user runs it, the board's first message already waiting:
// what the program shows and what the board received.
struct UserRun {
    std::string output;
    int exitCode = -1;
};
UserRun RunAsUser(const fs::path& folder, const std::string& program) {
    const fs::path file = folder / "programma.txt";
    std::ofstream(file) << program;
    const ProcessRun done = RunCommand(std::string(ORVENA_RUN) + " " + file.string() + " --frames 4 2>/dev/null");
    UserRun run;
    run.exitCode = done.exitCode;
    run.output = done.output;
    return run;
}

TEST(ArduinoOrvenaRun, AProgramTalksToItsBoardAndToldWhenThereIsNone) {
    const fs::path folder = fs::temp_directory_path() / ("arduino_orvena_run_" + std::to_string(getpid()));
    fs::create_directories(folder);
    Board board;
    ASSERT_FALSE(board.path.empty());
    board.Send("[inizio]ciao[fine]\r\n");
    const std::string loop = "CICLO CONTINUO\nm = ottieni testo da Arduino\ndebug m\n";
    const UserRun connected = RunAsUser(folder, "INIZIA\na = ottieni connessione con Arduino --> (PORTA: \"" + board.path +
                                                    "\")\ndebug a\ninvia testo ad Arduino --> (TESTO: \"città\")\n" + loop);
    EXPECT_EQ(connected.exitCode, 0) << connected.output;
    EXPECT_NE(connected.output.find("MESSAGE: è connesso\n"), std::string::npos) << connected.output;
    EXPECT_NE(connected.output.find("MESSAGE: ciao\n"), std::string::npos) << connected.output;
    EXPECT_EQ(board.Received(), std::string("Riavvia\0città\0", 15));

    const UserRun alone = RunAsUser(folder, "INIZIA\na = ottieni connessione con Arduino --> (PORTA: \"" +
                                                (folder / "nessuna").string() + "\")\ndebug a\n" + loop);
    EXPECT_EQ(alone.exitCode, 0) << alone.output;
    EXPECT_NE(alone.output.find("MESSAGE: connessione non riuscita\n"), std::string::npos) << alone.output;
    fs::remove_all(folder);
}

}  // namespace
