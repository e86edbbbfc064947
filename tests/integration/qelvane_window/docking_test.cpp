// The operator's window across restarts: what the first start draws, the
// saved layout it comes back in, the windowed geometry kept in "ui.json",
// the keys and the Control-drag of an operator, the layouts and quick
// access the stores save, and a window that keeps drawing while start-up
// waits on the network.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "../qelvane/qelvane_fixture.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/eventually.h"
#include "support/network_namespace.h"
#include "support/nothing_within.h"
#include "support/prj_setup_message.h"
#include "support/shell.h"

namespace tavin::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

const std::string here = std::string(TAVIN_SOURCE_DIR) + "/tests/integration/qelvane_window";
const fs::path screenshots = fs::path(TAVIN_BINARY_DIR) / "screenshots";

const char* const menu_id = "tavin::qel::menu";
const char* const status_id = "tavin::qel::status";

// Second layout: the menu over the status window, 60 % to 40 %.
const char* const stacked_layouts = R"({"layouts": [
 {"windows": [], "screens": []},
 {"windows": [{"id": "tavin::qel::menu", "visible": true}, {"id": "tavin::qel::status", "visible": true}],
  "screens": [{"dockAreas": {"orientation": 2, "splitAt": 0.6,
                             "first": {"dockedWindows": ["tavin::qel::menu"]},
                             "second": {"dockedWindows": ["tavin::qel::status"]}},
               "hideTitleBars": false}]}]})";

// Second layout: the menu docked whole, the status window floating on the
// right.
const char* const menu_docked_layouts = R"({"layouts": [
 {"windows": [], "screens": []},
 {"windows": [{"id": "tavin::qel::menu", "visible": true},
              {"id": "tavin::qel::status", "x": 1200, "y": 600, "width": 600, "height": 400, "visible": true}],
  "screens": [{"dockAreas": {"dockedWindows": ["tavin::qel::menu"]}}]}]})";

struct Region {
    int x, y, width, height;
};

std::string region_geometry(const Region& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

// The share of the region's pixels in the accent colour (#1bb7ea).
double accent_share(const fs::path& picture, const Region& r) {
    const auto out = shell("convert " + shell_quote(picture.string()) + " -crop " + region_geometry(r) +
                           " +repage -fuzz 12% -fill white -opaque '#1bb7ea' -fill black +opaque white"
                           " -colorspace Gray -format '%[fx:mean]' info:");
    return std::atof(out.out.c_str());
}

// Mean brightness of the region, 0 to 1.
double brightness(const fs::path& picture, const Region& r) {
    const auto out = shell("convert " + shell_quote(picture.string()) + " -crop " + region_geometry(r) +
                           " +repage -colorspace Gray -format '%[fx:mean]' info:");
    return std::atof(out.out.c_str());
}

// The camera loader's one line saying that GStreamer's Qt video module is
// missing (the QtAV path is taken) is the program's own, not a diagnostic.
bool has_qt_diagnostic(const std::string& all) {
    // No tile server runs beside these windows: the map's own report that
    // it gave up on a tile is the environment speaking, not the window.
    std::string out = std::regex_replace(
        all, std::regex("Debug: Error loading GstGLVideoItem: [^\n]*\n \\([^\n]*\\)"), "");
    out = std::regex_replace(out, std::regex("Warning: QGeoTileRequestManager: Failed to fetch tile [^\n]*"), "");
    return std::regex_search(out, std::regex("(^|\n)(Warning|Critical|Fatal): ")) ||
           out.find(".qml:") != std::string::npos;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QJsonObject read_json(const fs::path& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(read_file(path))).object();
}

// The frame times the render loop reports (QSG_RENDER_TIMING) in the text,
// in milliseconds since the frame before.
std::vector<int> frame_deltas(const std::string& text) {
    static const std::regex delta("frameDelta=(-?[0-9]+)");
    std::vector<int> deltas;
    for (std::sregex_iterator it(text.begin(), text.end(), delta), end; it != end; ++it)
        deltas.push_back(std::stoi((*it)[1].str()));
    return deltas;
}

// Whether the text holds a report of a drawn frame (either render loop).
bool drew_a_frame(std::string_view text) { return text.find("Frame rendered with") != std::string_view::npos; }

class QelvaneDockingTest : public QelvaneTest {
protected:
    // The program reports every frame it draws (QSG_RENDER_TIMING): the
    // tests wait on those, not on the clock.
    QelvaneDockingTest() {
        environment = {"QSG_RENDER_TIMING=1"};
        fs::create_directories(data());
        fs::create_directories(screenshots);
    }

    // The program's data folder; it is named after the program.
    fs::path data(const std::string& program = "qelvane") const { return dir.path() / "Tavinworks" / program; }

    void write(const std::string& name, const std::string& text, const std::string& program = "qelvane") {
        fs::create_directories(data(program));
        std::ofstream(data(program) / name) << text;
    }

    std::unique_ptr<Qelvane_process> open_window(bool serve) {
        std::vector<std::string> arguments = {"--log-to-stdout", "Debug", "--v2-discovery", "off",
                                              "--discoverer-service", "off"};
        if (serve)
            arguments.insert(arguments.end(), {"--v2-ser-net-url", "tcp://127.0.0.1:" + std::to_string(port)});
        else
            arguments.insert(arguments.end(), {"--v2-server", "off"});
        return start_qelvane(arguments);
    }

    static std::string mapped_window() {
        // A bound for a failing start only: at the start of a `ctest -j 16`
        // run, with every window suite starting at once, a start took over 20 s.
        return mapped_qelvane_window(seconds(60));
    }

    // Takes screenshots of the whole display until the condition holds on
    // one, for at most the time; the last one is at `picture`. A new look
    // is taken once the program has drawn a frame since the last one (the
    // window's content changes with frames only), and a last one at the
    // deadline.
    static bool shot_until(Qelvane_process& program, const fs::path& picture,
                           const std::function<bool(const fs::path&)>& holds, milliseconds within = seconds(20)) {
        const auto deadline = Clock::now() + within;
        const auto look = [&] {
            return shell("import -window root " + shell_quote(picture.string()) + " 2>&1").exit_code == 0 &&
                   holds(picture);
        };
        for (;;) {
            const auto from = program.output_size();
            if (look()) return true;
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left <= milliseconds(0) || !program.wait_for_output(drew_a_frame, from, left)) break;
        }
        if (look()) return true;
        // The last look, for whoever reads the failure.
        if (fs::exists(picture))
            fs::copy_file(picture, screenshots / ("failed_" + picture.filename().string()),
                          fs::copy_options::overwrite_existing);
        return false;
    }

    // Presses the keys until the screen shows their effect: a dialog that is
    // closing still holds the keys, and says nothing when it lets go. For
    // keys whose effect a second press does not change.
    static bool press_until(Qelvane_process& program, const std::string& keys, const fs::path& picture,
                            const std::function<bool(const fs::path&)>& holds) {
        const auto deadline = Clock::now() + seconds(20);
        do {
            if (shell("xdotool key " + keys).exit_code != 0) return false;
            if (shot_until(program, picture, holds, seconds(2))) return true;
        } while (Clock::now() < deadline);
        return false;
    }

    // Waits until the frames the program drew after output position `from`
    // span the time by their own frame times (the basic render loop reports
    // them); the first frame's time began before `from` and is left out.
    static bool frames_span(Qelvane_process& program, std::size_t from, milliseconds span,
                            milliseconds within = seconds(20)) {
        return program.wait_for_output(
            [&](std::string_view out) {
                auto deltas = frame_deltas(std::string(out));
                if (deltas.empty()) return false;
                return std::accumulate(deltas.begin() + 1, deltas.end(), 0) >= span.count();
            },
            from, within);
    }

    void keep(const fs::path& picture, const std::string& name) {
        fs::copy_file(picture, screenshots / name, fs::copy_options::overwrite_existing);
    }

    // Takes `second` after 200 ms of the window's frames until it differs
    // from `first`, as a moving indeterminate bar makes it; a loaded machine
    // may show a picture the frames have not reached yet, so up to ten are
    // taken. Returns how many pixels the last one differs in (0: none, or
    // the frames or the screenshot stopped).
    static double shoot_until_moved(Qelvane_process& program, const fs::path& first, const fs::path& second) {
        double differ = 0;
        for (int tries = 0; tries < 10 && differ == 0; ++tries) {
            if (!frames_span(program, program.output_size(), milliseconds(200))) return 0;
            if (shell("import -window root " + shell_quote(second.string())).exit_code != 0) return 0;
            differ = std::atof(shell("compare -metric AE " + shell_quote(first.string()) + " " +
                                     shell_quote(second.string()) + " null: 2>&1")
                                   .out.c_str());
        }
        return differ;
    }

    static void stop(Qelvane_process& program) {
        program.send_signal(SIGTERM);
        EXPECT_EQ(program.wait(seconds(10)), 0);
    }

    const std::uint16_t port = free_tcp_port_pair();
};

// Tab labels in the accent colour where a docked window's tab is; a
// floating title bar there is plain.
const Region top_tab{55, 22, 60, 28};
bool tab_at(const fs::path& p, const Region& r) { return accent_share(p, r) > 0.015; }
bool menu_floating_drawn(const fs::path& p) { return accent_share(p, {20, 57, 1600, 3}) > 0.5; }
// The "Windows" dialog, 780 x 650 in the middle, in the dialog's grey under
// the lighter dimming of the rest.
bool switcher_open(const fs::path& p) {
    return brightness(p, {700, 600, 300, 200}) + 0.2 < brightness(p, {1700, 950, 200, 100});
}

TEST_F(QelvaneDockingTest, FirstStartDrawsTheMenuAndNoQmlWarning) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    const auto program = open_window(true);
    ASSERT_FALSE(mapped_window().empty()) << program->output();
    const auto picture = dir.path() / "first.png";
    ASSERT_TRUE(shot_until(*program, picture, menu_floating_drawn)) << program->output();
    keep(picture, "first_start_menu.png");
    EXPECT_FALSE(tab_at(picture, top_tab));
    stop(*program);
    const auto out = program->all_output();
    EXPECT_FALSE(has_qt_diagnostic(out)) << out;
    // Full screen keeps no windowed geometry.
    EXPECT_FALSE(fs::exists(data() / "ui.json"));
}

TEST_F(QelvaneDockingTest, StartupDialogStaysAndTheWindowKeepsDrawingWithoutServer) {
    // The render loop on the window's own thread reports every frame with
    // the time since the one before.
    environment.push_back("QSG_RENDER_LOOP=basic");
    const auto program = open_window(false);
    ASSERT_FALSE(mapped_window().empty()) << program->output();
    const auto first = dir.path() / "startup_1.png";
    const auto second = dir.path() / "startup_2.png";
    // The dialog in the middle of the 1920 x 1080 screen, the rest in the
    // window's black.
    const Region dialog{960 - 125, 540 - 50, 250, 100};
    ASSERT_TRUE(shot_until(*program, first, [&](const fs::path& p) {
        return brightness(p, dialog) > 0.15 && brightness(p, {0, 0, 400, 300}) < 0.02;
    })) << program->output();
    keep(first, "startup_dialog.png");
    // The indeterminate bar moves while the frames keep coming.
    EXPECT_GT(shoot_until_moved(*program, first, second), 0) << "the window keeps drawing";
    EXPECT_GT(brightness(second, dialog), 0.15) << "the dialog stays";
    stop(*program);
    EXPECT_FALSE(has_qt_diagnostic(program->all_output())) << program->all_output();
}


TEST_F(QelvaneDockingTest, WindowKeepsDrawingWhileABusyServerHoldsUpStartUp) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    // Two sockets asking for something no node answers (a calibration)
    // keep the server, which takes one request at a time, waiting out each
    // request's 5 s; they are in before the program's own client, and take
    // turns with it.
    Child_process peer(debian_python(),
                       std::vector<std::string>{here + "/busy_server_peer.py", std::string(TAVIN_BINARY_DIR) + "/gen/python",
                                                "tcp://127.0.0.1:" + std::to_string(port), "AUTO_CALIBRATE", "2"});
    ASSERT_EQ(peer.read_line(), "asking");
    // A small window: software rendering of the whole screen would make
    // the frame times a measure of the machine's load.
    write("settings.json", R"({"fullScreen": false})");
    write("ui.json", R"({"x": 0, "y": 0, "width": 640, "height": 480})");
    // The render loop on the window's own thread reports every frame with
    // the time since the one before.
    environment.push_back("QSG_RENDER_LOOP=basic");
    const auto program = open_window(true);
    ASSERT_FALSE(mapped_window().empty()) << program->output();

    // The dialog in the middle of the window; below it the window's black
    // until start-up is over, its grey after.
    const Region dialog{220, 200, 200, 60};
    const Region below{20, 400, 150, 60};
    const auto starting = [&](const fs::path& p) { return brightness(p, dialog) > 0.15 && brightness(p, below) < 0.05; };
    const auto first = dir.path() / "busy_1.png";
    const auto second = dir.path() / "busy_2.png";
    ASSERT_TRUE(shot_until(*program, first, starting)) << program->output();

    // One second of frames, with nothing else asked of the display; it
    // starts once two frames came after the screenshot, which held them up.
    // The second is the frames' own: a window that stopped drawing ends it
    // with one late frame.
    ASSERT_TRUE(program->wait_for_output([](std::string_view out) { return frame_deltas(std::string(out)).size() >= 2; },
                                         program->output_size(), seconds(5)));
    const auto frames_from = program->output_size();
    ASSERT_TRUE(frames_span(*program, frames_from, seconds(1))) << "frames keep coming";
    auto deltas = frame_deltas(program->output().substr(frames_from));
    // The first frame's time began before the span; the span ends with the
    // frame that completes its second.
    deltas.erase(deltas.begin());
    int spanned = 0;
    std::size_t in_span = 0;
    while (in_span < deltas.size() && spanned < 1000) spanned += deltas[in_span++];
    deltas.resize(in_span);
    ASSERT_GE(deltas.size(), 4u) << "frames keep coming";
    // Frames mostly within 100 ms: late frames are the machine's load
    // (seen: 233 ms among 13 ms frames at load 36 on 8 cores; 124, 103 and
    // 106 ms at load 34) and take less than half of the second, while a
    // window waiting on the server would miss its 5 s.
    std::string listed;
    int late_ms = 0;
    for (const int delta : deltas) {
        listed += " " + std::to_string(delta);
        if (delta > 100) late_ms += delta;
    }
    EXPECT_LT(late_ms, 500) << "frames came late, ms:" << listed;
    EXPECT_LE(*std::max_element(deltas.begin(), deltas.end()), 500) << "a frame came late, ms:" << listed;

    ASSERT_EQ(shell("import -window root " + shell_quote(first.string())).exit_code, 0);
    EXPECT_GT(shoot_until_moved(*program, first, second), 0) << "the window keeps drawing";
    keep(second, "startup_busy_server.png");
    EXPECT_TRUE(starting(second)) << "start-up still waits";

    // Each answer the peer had waited out the server's timeout: the server
    // was busy with it, not idle.
    ASSERT_TRUE(peer.write_line("stop"));
    int answered = 0;
    for (const auto& line : peer.read_all(seconds(20))) {
        if (line.rfind("answered ", 0) != 0) continue;
        ++answered;
        EXPECT_GE(std::atof(line.substr(line.rfind(' ')).c_str()), 4.0) << line;
    }
    EXPECT_GE(answered, 1);
    // With the server free, start-up goes on and the dialog closes.
    const auto after = dir.path() / "busy_after.png";
    EXPECT_TRUE(shot_until(*program, after, [&](const fs::path& p) { return brightness(p, below) > 0.1; }, seconds(40)))
        << program->output();
    stop(*program);
    EXPECT_FALSE(has_qt_diagnostic(program->all_output())) << program->all_output();
}

TEST_F(QelvaneDockingTest, SavedLayoutComesBackDocked) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    write("layouts.json", stacked_layouts);
    write("settings.json", R"({"currentLayoutIndex": 1, "fullScreen": true})");
    const auto program = open_window(true);
    ASSERT_FALSE(mapped_window().empty()) << program->output();
    const auto picture = dir.path() / "docked.png";
    // Menu tab at the top, status tab at 60 % of 1080.
    const Region status_tab{55, 648 + 22, 60, 28};
    ASSERT_TRUE(shot_until(*program, picture, [&](const fs::path& p) {
        return tab_at(p, top_tab) && tab_at(p, status_tab) && !menu_floating_drawn(p);
    })) << program->output();
    keep(picture, "saved_layout_docked.png");
    // The operator's view for the README: the docked menu and status, and
    // the window switcher over them.
    ASSERT_EQ(shell("xdotool key ctrl+grave").exit_code, 0);
    const auto with_switcher = dir.path() / "main_window.png";
    EXPECT_TRUE(shot_until(*program, with_switcher, switcher_open));
    keep(with_switcher, "main_window.png");
    stop(*program);
    EXPECT_FALSE(has_qt_diagnostic(program->all_output())) << program->all_output();
}

TEST_F(QelvaneDockingTest, WindowedGeometryGoesToUiJsonAndComesBack) {
    write("settings.json", R"({"fullScreen": false})");
    {
        const auto program = open_window(false);
        const auto window = mapped_window();
        ASSERT_FALSE(window.empty()) << program->output();
        ASSERT_EQ(shell("xdotool windowmove " + window + " 150 90").exit_code, 0);
        EXPECT_TRUE(test::nothing_within([&] { return fs::exists(data() / "ui.json"); }, milliseconds(1000)))
            << "written two seconds after the change, not at once";
        // Complete once it reads back as the move left it.
        ASSERT_TRUE(test::eventually(
            [&] { return fs::exists(data() / "ui.json") && read_json(data() / "ui.json").value("x").toInt() == 150; },
            seconds(6)));
        const auto ui = read_json(data() / "ui.json");
        EXPECT_EQ(ui.value("x").toInt(), 150) << read_file(data() / "ui.json");
        EXPECT_EQ(ui.value("y").toInt(), 90);
        EXPECT_EQ(ui.value("width").toInt(), 640);
        stop(*program);
    }
    {
        const auto program = open_window(false);
        const auto window = mapped_window();
        ASSERT_FALSE(window.empty());
        // The stored geometry may be applied just after the window maps.
        Shell_result geometry;
        EXPECT_TRUE(test::eventually(
            [&] {
                geometry = shell("xdotool getwindowgeometry " + window);
                return geometry.out.find("Position: 150,90") != std::string::npos &&
                       geometry.out.find("Geometry: 640x480") != std::string::npos;
            },
            seconds(10)))
            << geometry.out;
        stop(*program);
    }
    // In full screen nothing is written.
    fs::remove(data() / "ui.json");
    write("settings.json", R"({"fullScreen": true})");
    {
        const auto program = open_window(false);
        const auto window = mapped_window();
        ASSERT_FALSE(window.empty());
        const auto geometry = shell("xdotool getwindowgeometry " + window);
        EXPECT_NE(geometry.out.find("Geometry: 1920x1080"), std::string::npos) << geometry.out;
        shell("xdotool windowmove " + window + " 150 90");
        // Longer than the two seconds a windowed change waits to be written.
        EXPECT_TRUE(test::nothing_within([&] { return fs::exists(data() / "ui.json"); }, milliseconds(3500)));
        stop(*program);
    }
}

TEST_F(QelvaneDockingTest, OperatorOpensTheSwitcherAppliesLayoutTwoAndDocksByControlDrag) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    write("layouts.json", menu_docked_layouts);
    write("settings.json", R"({"currentLayoutIndex": 0, "fullScreen": true})");
    const auto program = open_window(true);
    ASSERT_FALSE(mapped_window().empty()) << program->output();
    const auto picture = dir.path() / "operator.png";
    ASSERT_TRUE(shot_until(*program, picture, menu_floating_drawn)) << program->output();

    ASSERT_EQ(shell("xdotool key ctrl+grave").exit_code, 0);
    ASSERT_TRUE(shot_until(*program, picture, switcher_open)) << program->output();
    keep(picture, "operator_window_switcher.png");
    ASSERT_EQ(shell("xdotool key Escape").exit_code, 0);
    ASSERT_TRUE(shot_until(*program, picture, [](const fs::path& p) { return !switcher_open(p); }));

    ASSERT_TRUE(press_until(*program, "ctrl+shift+2", picture, [](const fs::path& p) {
        return tab_at(p, top_tab) && !menu_floating_drawn(p);
    })) << program->output();
    keep(picture, "operator_layout_2.png");

    // The status window's title bar, Control held, dragged so that its
    // top-right corner (1800, 600) lands in the left cell of the area.
    const std::string drag =
        "xdotool mousemove 1500 620 keydown ctrl mousedown 1 mousemove 1200 610 sleep 0.1 mousemove 600 590"
        " sleep 0.1 mousemove 0 560 sleep 0.2 mouseup 1 keyup ctrl";
    ASSERT_EQ(shell(drag).exit_code, 0);
    const Region right_tab{960 + 55, 22, 60, 28};
    ASSERT_TRUE(shot_until(*program, picture, [&](const fs::path& p) {
        return tab_at(p, top_tab) && tab_at(p, right_tab);
    })) << program->output();
    keep(picture, "operator_docked_left.png");
    stop(*program);
    EXPECT_FALSE(has_qt_diagnostic(program->all_output())) << program->all_output();
}

// The stores save what the dock manager gives and apply what they saved.
TEST_F(QelvaneDockingTest, StoresApplyAndSaveLayoutsAndKeepQuickAccess) {
    const std::string probe_program = "qelvane_at_url";
    write("layouts.json", stacked_layouts, probe_program);
    const auto program = start_program(fs::path(TAVIN_BINARY_DIR) / "bin" / "qelvane_at_url",
                                       {"file://" + here + "/layouts_probe.qml", "--log-to-stdout", "Debug",
                                        "--v2-server", "off", "--v2-discovery", "off", "--discoverer-service", "off"});
    EXPECT_EQ(program->wait(seconds(30)), 0);
    const auto out = program->all_output();
    EXPECT_NE(out.find(R"(PROBE applied {"dockAreas":{"orientation":2,"splitAt":0.6,"first":{"dockedWindows":["tavin::qel::menu"]},"second":{"dockedWindows":["tavin::qel::status"]}},"hideTitleBars":false})"),
              std::string::npos)
        << out;
    const auto layouts = read_json(data(probe_program) / "layouts.json").value("layouts").toArray();
    ASSERT_EQ(layouts.size(), 2) << read_file(data(probe_program) / "layouts.json");
    const auto saved = layouts.at(1).toObject();
    EXPECT_EQ(saved.value("screens").toArray().at(0).toObject().value("dockAreas").toObject(),
              QJsonObject({{"dockedWindows", QJsonArray({menu_id})}}))
        << read_file(data(probe_program) / "layouts.json");
    bool status_written = false;
    for (const auto& entry : saved.value("windows").toArray())
        status_written |= entry.toObject().value("id").toString() == status_id;
    EXPECT_TRUE(status_written);
    const auto settings = read_json(data(probe_program) / "settings.json");
    EXPECT_EQ(settings.value("windowsQuickAccess").toArray(), QJsonArray({status_id})) << read_file(data(probe_program) / "settings.json");
    EXPECT_EQ(settings.value("currentLayoutIndex").toInt(), 1);
    // The probe's own lines name its file; Qt's warnings are what count.
    EXPECT_FALSE(std::regex_search(out, std::regex("(^|\n)(Warning|Critical|Fatal): "))) << out;
}

// The system's projection setup (pose.pto's three cameras, served from the
// program's data content once a client sets it) shows in its scene window,
// each camera drawn as the red outline its camera settings ask for.
TEST_F(QelvaneDockingTest, SystemSetupShowsItsSceneWithCameraOutlines) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    const std::string json = pto_setup_json(std::string(TAVIN_SOURCE_DIR) + "/tests/data/pto/pose.pto");
    ASSERT_FALSE(json.empty());
    const auto setup = dir.path() / "setup.json";
    std::ofstream(setup) << json;
    // The menu over the scene's window, 30 % to 70 %.
    const std::string scene_window = "tavin::qel::scene::Hugin Nona Script";
    write("layouts.json", R"({"layouts": [{"windows": [], "screens": []},
 {"windows": [{"id": "tavin::qel::menu", "visible": true}, {"id": ")" + scene_window + R"(", "visible": true}],
  "screens": [{"dockAreas": {"orientation": 2, "splitAt": 0.3,
                             "first": {"dockedWindows": ["tavin::qel::menu"]},
                             "second": {"dockedWindows": [")" + scene_window + R"("]}}, "hideTitleBars": false}]}]})");
    std::string cameras;
    for (const char* name : {"a.ppm", "b.ppm", "c.ppm"})
        cameras += std::string(cameras.empty() ? "" : ", ") + "\"" + name +
                   R"(": {"source": "/views/scene/CameraOutline.qml", "intrinsic": "intrinsic - )" + name +
                   R"(", "color": "red"})";
    write("settings.json", R"({"currentLayoutIndex": 1, "fullScreen": true, "cameraSettings": {)" + cameras + "}}");
    const auto program = open_window(true);
    ASSERT_FALSE(mapped_window().empty()) << program->output();
    // A client sets the data content; the window's own client is told and
    // reads it back (set again while that client is not connected yet).
    const auto set_setup = [&] { return shell("PYTHONPATH=" + shell_quote(generated_modules) + " /usr/bin/python3 -c " + shell_quote(
        "import zmq\n"
        "from tavin.pb.controlmessages.v1 import ControlMessages_pb2 as cm, DataContent_pb2 as dc\n"
        "s = zmq.Context().socket(zmq.REQ); s.setsockopt(zmq.LINGER, 0); s.setsockopt(zmq.RCVTIMEO, 10000)\n"
        "s.connect('" + loopback_url(port) + "')\n"
        "m = cm.MessageBase(); m.Request.Id = 1; m.Request.Type = cm.SET_DATA_CONTENT\n"
        "c = m.Request.Extensions[cm.SetDataContentRequestMessage.SetDataContentRequest].DataContent.add()\n"
        "c.Type = dc.PROJECTION_SETUP; c.Id = 'setup'; c.Data = open('" + setup.string() + "', 'rb').read()\n"
        "s.send(m.SerializeToString()); s.recv()\n")); };
    bool received = false;
    for (int attempt = 0; attempt < 5 && !received; ++attempt) {
        const auto set = set_setup();
        ASSERT_EQ(set.exit_code, 0) << set.out;
        received = program->wait_for("Setup has been received", seconds(6));
    }
    ASSERT_TRUE(received) << program->output();
    const auto picture = dir.path() / "scene.png";
    // The outlines' red lines over the scene's black.
    const auto red_share = [](const fs::path& p) {
        const auto out = shell("convert " + shell_quote(p.string()) +
                               " -crop 1920x760+0+320 +repage -sample 480x190 -fx 'r > 0.45 && g < 0.15 && b < 0.15' -format '%[fx:mean]' info:");
        return std::atof(out.out.c_str());
    };
    EXPECT_TRUE(shot_until(*program, picture, [&](const fs::path& p) { return red_share(p) > 0.001; }, seconds(40)))
        << red_share(picture) << "\n" << program->output();
    keep(picture, "system_setup_scene.png");
    stop(*program);
}

} // namespace
} // namespace tavin::test
