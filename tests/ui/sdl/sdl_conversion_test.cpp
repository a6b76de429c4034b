// Conversion of SDL input, the PNG-only image loader, the window icon and the event record.
#include <gtest/gtest.h>

#include "framework/icon/embedded_icon.h"
#include "png/png.h"
#include "ui/sdl/image_loader.h"
#include "ui/sdl/input_conversion.h"
#include "ui/sdl/system_interface_sdl.h"
#include "ui/sdl/window_icon.h"
#include "window/sdl/events.h"

namespace lanterix::frontend {
namespace {

namespace sdl = korvid::sdl;
using namespace lanterix::ui;

// Checks the conversions between SDL and the interface library: key codes, mouse buttons, modifier
// state, typed image loading, queued events, cursors, clipboard and window icon. Key and loader
// cases are tables run through parameterised suites, each row naming its own test. The tests that
// need a window or the event queue use a fixture that starts and quits SDL around each one.
// Modifier state, the SDL error text and the registered icon outlive a single call, so the tests
// clear or restore them.
struct KeyCase {
    const char* name;
    int32_t keycode;
    KeyIdentifier expected;
};

class SdlKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SdlKeys, MapToKeyIdentifiers) {
    // Compared as int so that a failure prints the two numbers.
    EXPECT_EQ(int(convert_sdl_key(GetParam().keycode)), int(GetParam().expected));
}

// Keycodes stand for characters, not key positions: '+' and '"' have identifiers here while '='
// and '\'' give KI_UNKNOWN. The row names become test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SdlKeys,
    ::testing::Values(
        KeyCase{"a", 'a', KI_A}, KeyCase{"z", 'z', KI_Z}, KeyCase{"digit7", '7', KI_7},
        KeyCase{"return", sdl::key::return_, KI_RETURN}, KeyCase{"space", ' ', KI_SPACE},
        KeyCase{"backspace", sdl::key::backspace, KI_BACK}, KeyCase{"plus", '+', KI_OEM_PLUS},
        KeyCase{"equals", '=', KI_UNKNOWN}, KeyCase{"apostrophe", '\'', KI_UNKNOWN},
        KeyCase{"double_quote", '"', KI_OEM_7}, KeyCase{"grave", '`', KI_OEM_3},
        KeyCase{"f1", sdl::key::f1, KI_F1}, KeyCase{"f12", sdl::key::f12, KI_F12},
        KeyCase{"f15", sdl::key::f15, KI_F15}, KeyCase{"left", sdl::key::left, KI_LEFT},
        KeyCase{"up", sdl::key::up, KI_UP}, KeyCase{"right", sdl::key::right, KI_RIGHT},
        KeyCase{"down", sdl::key::down, KI_DOWN}, KeyCase{"page_up", sdl::key::page_up, KI_PRIOR},
        KeyCase{"keypad_enter", sdl::key::kp_enter, KI_NUMPADENTER},
        KeyCase{"keypad_0", sdl::key::kp_0, KI_NUMPAD0},
        KeyCase{"keypad_9", sdl::key::kp_9, KI_NUMPAD9},
        KeyCase{"keypad_equals", sdl::key::kp_equals, KI_OEM_NEC_EQUAL},
        KeyCase{"num_lock", sdl::key::num_lock_clear, KI_NUMLOCK},
        KeyCase{"right_gui", sdl::key::rgui, KI_RMETA}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SdlInput, KeyIdentifiersTheMenusCompareWith) {
    // Pins the numbers themselves, so an enumerator inserted ahead of these fails here even though
    // code using the names still compiles.
    EXPECT_EQ(KI_LEFT, 90);
    EXPECT_EQ(KI_UP, 91);
    EXPECT_EQ(KI_RIGHT, 92);
    EXPECT_EQ(KI_DOWN, 93);
    EXPECT_EQ(KI_RETURN, 72);
}

TEST(SdlInput, MouseButtons) {
    // SDL numbers the middle button before the right one, while the result here is right 1 and
    // middle 2, so the conversion cannot be a plain subtraction.
    EXPECT_EQ(convert_sdl_mouse_button(sdl::mouse_button::left), 0);
    EXPECT_EQ(convert_sdl_mouse_button(sdl::mouse_button::right), 1);
    EXPECT_EQ(convert_sdl_mouse_button(sdl::mouse_button::middle), 2);
    EXPECT_EQ(convert_sdl_mouse_button(sdl::mouse_button::x1), 3);
}

TEST(SdlInput, ModifiersFromSdlsState) {
    namespace mod = sdl::key_mod;
    // Left and right variants fold into one flag, and the gui and scroll bits add nothing. The
    // last row combines three modifiers to show that flags are joined rather than the first match
    // returned.
    struct Case {
        uint16_t sdl;
        int expected;
    } cases[] = {{0, 0},
                 {mod::lctrl, KM_CTRL},
                 {mod::rctrl, KM_CTRL},
                 {mod::rshift, KM_SHIFT},
                 {mod::lalt, KM_ALT},
                 {mod::caps, KM_CAPSLOCK},
                 {mod::num, KM_NUMLOCK},
                 {uint16_t(mod::lgui | mod::scroll), 0},
                 {uint16_t(mod::lshift | mod::ralt | mod::caps), KM_SHIFT | KM_ALT | KM_CAPSLOCK}};
    for (const Case& c : cases) {
        // This state belongs to SDL, not to the test, which is why it goes back to 0 after the
        // loop.
        sdl::set_mod_state(c.sdl);
        EXPECT_EQ(sdl_key_modifiers(), c.expected) << c.sdl;
    }
    sdl::set_mod_state(0);
}

std::vector<uint8_t> tiny_png() {
    // As bytes these are ff 00 00 ff and ff ff ff 80: an opaque red pixel, then a half transparent
    // white one. The loader test relies on byte 0 being 0xff and byte 7 being 0x80.
    const uint32_t pixels[2] = {0xff0000ffu, 0x80ffffffu};
    return png_encode_rgba(pixels, 2, 1);
}

// One load attempt. The error is compared as a prefix, so a row may give just the start of a
// message.
struct LoaderCase {
    const char* name;
    const char* type;  // null: no type
    bool valid_png;
    const char* error;  // empty: loads
};

class ImageLoader : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(ImageLoader, AcceptsPngOnly) {
    const LoaderCase& c = GetParam();
    // The bytes must stay alive until the load returns, because the memory stream reads from them
    // in place.
    std::vector<uint8_t> bytes =
        c.valid_png ? tiny_png() : std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
    // Removes a message left by an earlier case, which could otherwise satisfy the prefix check.
    sdl::clear_error();
    sdl::Surface* surface =
        IMG_LoadTyped_IO(sdl::stream_from_const_memory(bytes.data(), bytes.size()), true, c.type);
    if (std::string(c.error).empty()) {
        ASSERT_NE(surface, nullptr) << sdl::error();
        EXPECT_EQ(sdl::surface_width(surface), 2);
        // Order and raw bytes are both checked, since a surface with red and blue swapped would
        // still have the right size.
        EXPECT_EQ(sdl::surface_order(surface), sdl::PixelOrder::rgba);
        const uint8_t* p = sdl::surface_pixels(surface);
        EXPECT_EQ(p[0], 0xff);
        EXPECT_EQ(p[7], 0x80);
        sdl::free_surface(surface);
    } else {
        EXPECT_EQ(surface, nullptr);
        // rfind with position 0 matches only at the start, so the result 0 means the message
        // begins with the expected text.
        EXPECT_EQ(sdl::error().rfind(c.error, 0), 0u) << sdl::error();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, ImageLoader,
    ::testing::Values(
        LoaderCase{"png", "png", true, ""}, LoaderCase{"upper_case_png", "PNG", true, ""},
        LoaderCase{"no_type_counts_as_png", nullptr, true, ""},
        LoaderCase{"jpg", "jpg", true, "IMG_LoadTyped_IO: only PNG is supported (got jpg)"},
        LoaderCase{"empty_type", "", true, "IMG_LoadTyped_IO: only PNG is supported (got )"},
        LoaderCase{"not_a_png", "png", false, "PNG: png: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageLoader, NoStream) {
    // The type is an accepted one, so the null stream is the sole reason to refuse.
    EXPECT_EQ(IMG_LoadTyped_IO(nullptr, true, "png"), nullptr);
    EXPECT_EQ(sdl::error(), "IMG_LoadTyped_IO: no stream");
}

// Starts SDL with video and events for tests that create windows or use the queue, and quits it
// afterwards so that no state passes to the next test.
class SdlVideo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sdl::init(sdl::init_video | sdl::init_events), 0) << sdl::error();
    }
    void TearDown() override { sdl::quit(); }
};

TEST_F(SdlVideo, EventRecordsSurviveSdlsQueue) {
    sdl::Event key;
    key.type = sdl::EventType::key_down;
    key.keycode = sdl::key::f2;
    key.scancode = 59;
    key.mods = sdl::key_mod::lalt;
    key.repeat = true;
    sdl::Event wheel;
    wheel.type = sdl::EventType::mouse_wheel;
    wheel.wheel_y = -2;
    sdl::Event pad;
    pad.type = sdl::EventType::gamepad_button_down;
    pad.gamepad = 7;
    pad.pad_button = sdl::pad_button::back;
    sdl::Event none;
    // Starting SDL may queue events of its own; they are drained first so that the next three
    // polls return the three pushed here.
    while (sdl::poll_event(none)) {
    }
    // The queue is first in, first out, so the polls below expect key, wheel, then pad. Each
    // record sets different fields, which shows that the fields for its type survive the trip
    // through SDL's own event.
    for (const sdl::Event& e : {key, wheel, pad}) ASSERT_EQ(sdl::push_event(e), 0) << sdl::error();
    sdl::Event got;
    ASSERT_TRUE(sdl::poll_event(got));
    EXPECT_EQ(got.type, sdl::EventType::key_down);
    EXPECT_EQ(got.keycode, sdl::key::f2);
    EXPECT_EQ(got.scancode, 59);
    EXPECT_EQ(got.mods, sdl::key_mod::lalt);
    EXPECT_TRUE(got.repeat);
    ASSERT_TRUE(sdl::poll_event(got));
    EXPECT_EQ(got.type, sdl::EventType::mouse_wheel);
    EXPECT_EQ(got.wheel_y, -2);
    ASSERT_TRUE(sdl::poll_event(got));
    EXPECT_EQ(got.type, sdl::EventType::gamepad_button_down);
    EXPECT_EQ(got.gamepad, 7);
    EXPECT_EQ(got.pad_button, sdl::pad_button::back);
    // An empty queue shows that no push produced a second event.
    EXPECT_FALSE(sdl::poll_event(got));
}

TEST_F(SdlVideo, MouseCursorNames) {
    sdl::Window* window = sdl::create_window("cursor", 64, 64, sdl::window_hidden);
    ASSERT_NE(window, nullptr) << sdl::error();
    {
        // The inner scope ends the system interface before the window it was given is destroyed.
        SystemInterface_SDL system(window);
        system.set_mouse_cursor("pointer");
        sdl::Cursor* pointer = sdl::current_cursor();
        system.set_mouse_cursor("move");
        sdl::Cursor* move = sdl::current_cursor();
        EXPECT_NE(pointer, move);
        // Goes back to the pointer first, so that the scroll name has to change the cursor to
        // move; otherwise the check would pass without any effect.
        system.set_mouse_cursor("pointer");
        system.set_mouse_cursor("rmlui-scroll-up");
        EXPECT_EQ(sdl::current_cursor(), move);
        // An unknown name keeps the current cursor, here still move.
        system.set_mouse_cursor("no-such-cursor");
        EXPECT_EQ(sdl::current_cursor(), move);
        system.set_mouse_cursor("");
        EXPECT_NE(sdl::current_cursor(), move);
        system.set_clipboard_text("copied");
        std::string text;
        system.get_clipboard_text(text);
        EXPECT_EQ(text, "copied");
    }
    sdl::destroy_window(window);
}

TEST_F(SdlVideo, WindowIconFromTheRegisteredPng) {
    sdl::Window* window = sdl::create_window("icon", 64, 64, sdl::window_hidden);
    ASSERT_NE(window, nullptr) << sdl::error();
    std::vector<uint8_t> good = tiny_png();
    // Four bytes, shorter than the eight-byte PNG signature, so decoding must fail.
    const uint8_t bad[4] = {1, 2, 3, 4};
    struct IconCase {
        const void* data;
        size_t size;
        const char* output;
    } cases[] = {{nullptr, 0, ""},
                 {good.data(), good.size(), ""},
                 {bad, sizeof(bad), "lanterix: window icon: png: "}};
    for (const IconCase& c : cases) {
        // The registered pointer refers to this test's local data, so it is cleared before those
        // locals go out of scope.
        lanterix::set_embedded_icon(c.data, c.size);
        ::testing::internal::CaptureStdout();
        set_window_icon(window);
        // The call without a window falls under the same capture, so in the cases that expect no
        // output it must print nothing either.
        set_window_icon(nullptr);
        std::string out = ::testing::internal::GetCapturedStdout();
        if (std::string(c.output).empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out.rfind(c.output, 0), 0u) << out;
        }
    }
    lanterix::set_embedded_icon(nullptr, 0);
    sdl::destroy_window(window);
}

}  // namespace
}  // namespace lanterix::frontend
