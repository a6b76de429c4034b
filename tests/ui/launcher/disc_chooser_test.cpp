// The launcher's own disc chooser over a folder of its own: what it lists and in which order,
// moving with keys, pad and stick, opening folders and coming back, picking an image with a key,
// a button or a click, and cancelling. Its page is drawn into a PNG beside the test's scratch
// folder for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "png/png.h"
#include "tests/support/files/scratch.h"
#include "ui/core/context.h"
#include "ui/launcher/disc_chooser.h"
#include "ui/render/soft_renderer.h"
#include "ui/shell/fonts.h"
#include "ui/system/interfaces.h"
#include "window/sdl/events.h"

namespace {

namespace fs = std::filesystem;
namespace sdl = korvid::sdl;
using lanterix::frontend::ChosenDisc;
using lanterix::frontend::DiscChooser;
using Names = std::vector<std::string>;

// Builds a small folder tree and a chooser over it for each test. Events go straight into the
// chooser through press(), the pick comes out of the shared slot through answer(), and entry()
// looks at the page itself, so a test can compare the chooser's own state with what the page
// shows.
class Chooser : public testing::Test {
protected:
    Chooser() {
        // A function-local static, so the fonts are loaded once per process however many fixtures
        // are built; later tests check the remembered result.
        static const bool fonts = lanterix::frontend::load_fonts(program_dir(), nullptr);
        EXPECT_TRUE(fonts);
        lanterix::ui::set_system_interface(&log);
        // "A" and "b" differ in case so that the expected order shows sorting without regard to
        // case: by plain byte values every capital would come first. The dotted folder is there to
        // be left out.
        for (const char* folder : {"games/b", "games/A", "games/b/inner", "games/.hidden"}) {
            fs::create_directories(dir.path() / folder);
        }
        // The endings are mixed on purpose: .gdi, .CHD and .Cue count as images in any case, while
        // y.txt, track.bin and the dotted .secret.cue must not be listed. The files are empty, as
        // listing goes by name.
        for (const char* file : {"games/x.gdi", "games/z.CHD", "games/y.txt", "games/track.bin",
                                 "games/.secret.cue", "games/b/inner.cue", "games/b/w.Cue"}) {
            korvid::test::write_text(dir.path() / file, "");
        }
    }
    // The order matters. The chooser was given a raw pointer to the context, so it goes first; the
    // context goes while the log interface is still set; then the global pointer is cleared before
    // the member `log` is destroyed.
    ~Chooser() override {
        chooser.reset();
        context.reset();
        lanterix::ui::set_system_interface(nullptr);
    }
    static fs::path program_dir() { return fs::path(KORVID_BINARY_DIR) / "bin"; }

    static sdl::Event key(int32_t code) {
        sdl::Event e;
        e.type = sdl::EventType::key_down;
        e.keycode = code;
        return e;
    }
    static sdl::Event pad(uint8_t button) {
        sdl::Event e;
        e.type = sdl::EventType::gamepad_button_down;
        e.pad_button = button;
        return e;
    }
    // Returns whether the chooser took the event; a closed one returns false. The second argument
    // stays at 1, so coordinates in events are the page's own.
    bool press(const sdl::Event& e) { return chooser->handle(e, 1.0f); }
    // The starting text tells two results apart: a cancelled chooser leaves an empty path in the
    // slot, while a slot without an answer leaves "no answer" standing.
    std::string answer() {
        std::string path = "no answer";
        slot->take(path);
        return path;
    }
    // Entries carry ids counted from zero in list order, so entry(0) is ".." and the index agrees
    // with focused(). The last document of the context is taken to be the chooser's page.
    lanterix::ui::Element* entry(size_t index) {
        return context->documents().back()->get_element_by_id("ch-" + std::to_string(index));
    }

    // Swallows the UI library's log messages so they don't clutter the test output. It is declared
    // before the context, so it is still there when the context goes.
    struct Quiet : lanterix::ui::SystemInterface {
        bool log_message(lanterix::ui::LogType, const std::string&) override { return true; }
    } log;
    korvid::test::ScratchDir dir{"chooser"};
    lanterix::frontend::SoftRenderer renderer;
    std::unique_ptr<lanterix::ui::Context> context = std::make_unique<lanterix::ui::Context>(
        "launcher", lanterix::ui::Vector2i{1280, 720}, &renderer);
    // Shared between the test and the chooser, as the answer is read after the chooser has closed.
    std::shared_ptr<ChosenDisc> slot = std::make_shared<ChosenDisc>();
    std::unique_ptr<DiscChooser> chooser = std::make_unique<DiscChooser>(
        context.get(), (program_dir() / "frontend" / "launcher.rml").string(), slot);
};

TEST_F(Chooser, ListsFoldersThenImagesOfOneFolder) {
    ASSERT_TRUE(chooser->open(dir.path() / "games"));
    EXPECT_TRUE(chooser->is_open());
    EXPECT_EQ(chooser->folder(), dir.path() / "games");
    // Folders come before images and ".." before both. With this tree the indices are: 0 "..", 1
    // "A", 2 "b", 3 "x.gdi", 4 "z.CHD"; the other tests count on them.
    EXPECT_EQ(chooser->entry_names(), (Names{"..", "A", "b", "x.gdi", "z.CHD"}));
    EXPECT_EQ(chooser->focused(), 1u) << "the first entry of the folder itself";
    ASSERT_NE(entry(3), nullptr);
    EXPECT_TRUE(entry(1)->is_focused());

    // The page has to be brought up to date before it is rendered, and the renderer needs its size
    // before it is drawn into.
    context->update();
    renderer.resize(1280, 720);
    context->render();
    std::vector<uint32_t> pixels = renderer.pixels();
    // Sets the top byte, the alpha, to 255 in each pixel, so the picture is opaque in a viewer
    // whatever the page left transparent.
    for (uint32_t& p : pixels) p |= 0xff000000u;
    EXPECT_TRUE(png_write_rgba(fs::temp_directory_path() / "korvid-launcher-chooser.png",
                               pixels.data(), 1280, 720));
}

TEST_F(Chooser, KeysMoveOpenAndComeBack) {
    ASSERT_TRUE(chooser->open(dir.path() / "games"));
    EXPECT_TRUE(press(key(sdl::key::down)));
    EXPECT_EQ(chooser->focused(), 2u);
    press(key(sdl::key::end));
    EXPECT_EQ(chooser->focused(), 4u);
    press(key(sdl::key::down));
    EXPECT_EQ(chooser->focused(), 4u) << "the list does not wrap";
    press(key(sdl::key::home));
    EXPECT_EQ(chooser->focused(), 0u);
    // From ".." at 0, two moves down pass "A" and stop on "b" at 2, which the return key then
    // opens.
    press(key(sdl::key::down));
    press(key(sdl::key::down));
    press(key(sdl::key::return_));  // into "b"
    EXPECT_EQ(chooser->folder(), dir.path() / "games" / "b");
    EXPECT_EQ(chooser->entry_names(), (Names{"..", "inner", "inner.cue", "w.Cue"}));
    // Going up puts the focus on the folder just left, "b" at 2, and not on the first entry as a
    // fresh open would.
    press(key(sdl::key::backspace));
    EXPECT_EQ(chooser->folder(), dir.path() / "games");
    EXPECT_EQ(chooser->focused(), 2u) << "the folder left keeps the focus";
    EXPECT_TRUE(entry(2)->is_focused());
    // One step from "b" at 2 reaches "x.gdi" at 3. Return on an image closes the chooser and puts
    // the full path into the slot, where return on a folder only changed the list.
    press(key(sdl::key::down));
    press(key(sdl::key::return_));
    EXPECT_FALSE(chooser->is_open());
    EXPECT_EQ(answer(), (dir.path() / "games" / "x.gdi").string());
}

TEST_F(Chooser, EscapeCancels) {
    ASSERT_TRUE(chooser->open(dir.path() / "games"));
    press(key(sdl::key::escape));
    EXPECT_FALSE(chooser->is_open());
    EXPECT_EQ(answer(), "");
    EXPECT_FALSE(press(key(sdl::key::down))) << "a closed chooser takes nothing";
}

TEST_F(Chooser, APadMovesPicksAndCancels) {
    ASSERT_TRUE(chooser->open(dir.path() / "games"));
    // The focus goes from 1 to 2 here, and the first push of the stick takes it to 3. The second
    // event with the same value changes nothing, because the stick hasn't come back to the middle.
    press(pad(sdl::pad_button::dpad_down));
    sdl::Event stick;
    stick.type = sdl::EventType::gamepad_axis;
    stick.pad_axis = sdl::pad_axis::left_y;
    stick.axis_value = 30000;
    press(stick);
    press(stick);  // held: one move per push
    EXPECT_EQ(chooser->focused(), 3u);
    // Letting the stick return to zero arms it again, so the next push counts as a new move, from
    // 3 to 4.
    stick.axis_value = 0;
    press(stick);
    stick.axis_value = 30000;
    press(stick);
    EXPECT_EQ(chooser->focused(), 4u);
    press(pad(sdl::pad_button::south));
    EXPECT_EQ(answer(), (dir.path() / "games" / "z.CHD").string());

    // The same chooser and slot serve a second time: once the first answer has been taken, a new
    // open starts afresh and its cancel arrives as an empty path.
    ASSERT_TRUE(chooser->open(dir.path() / "games"));
    press(pad(sdl::pad_button::east));
    EXPECT_EQ(answer(), "");
}

TEST_F(Chooser, AClickPicksTheEntryUnderThePointer) {
    ASSERT_TRUE(chooser->open(dir.path() / "games"));
    lanterix::ui::Element* image = entry(4);
    ASSERT_NE(image, nullptr);
    // Aims at the middle of the entry's box, so the test doesn't depend on the layout's exact
    // numbers.
    const auto at = image->absolute_offset();
    const auto size = image->box_size();
    sdl::Event e;
    // The motion comes first to put the pointer over the entry. The same event object is then
    // reused for press and release, which keeps the coordinates, and the pick is checked after the
    // release.
    e.type = sdl::EventType::mouse_motion;
    e.x = at.x + size.x / 2;
    e.y = at.y + size.y / 2;
    press(e);
    e.type = sdl::EventType::mouse_button_down;
    e.button = sdl::mouse_button::left;
    press(e);
    e.type = sdl::EventType::mouse_button_up;
    press(e);
    EXPECT_FALSE(chooser->is_open());
    EXPECT_EQ(answer(), (dir.path() / "games" / "z.CHD").string());
}

TEST_F(Chooser, AFolderWithoutEntriesStillLeadsUp) {
    fs::create_directories(dir.path() / "empty");
    ASSERT_TRUE(chooser->open(dir.path() / "empty"));
    EXPECT_EQ(chooser->entry_names(), (Names{".."}));
    // With nothing but ".." in the list the focus falls back to index 0, where it would otherwise
    // start at 1.
    EXPECT_EQ(chooser->focused(), 0u);
    press(key(sdl::key::return_));
    // Going up from "empty" leads to the scratch folder, and the chooser stays open since a folder
    // is no answer.
    EXPECT_EQ(chooser->folder(), dir.path());
    EXPECT_TRUE(chooser->is_open());
}

}  // namespace
