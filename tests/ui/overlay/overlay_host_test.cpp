// The game thread's side of the overlay, without its worker: the opening keys, the event queue,
// the hand-off of published images, compositing with a capture, and posted tasks.

#include <gtest/gtest.h>

#include <filesystem>

#include "png/png.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "ui/overlay/overlay_impl.h"
#include "window/sdl/events.h"

namespace lanterix::frontend {
namespace {

namespace sdl = korvid::sdl;

// Only the keycode, repeat flag and modifiers are filled in; the scan code keeps its default, so
// these tests must not depend on it.
sdl::Event key(int32_t keycode, bool repeat = false, uint16_t mods = 0) {
    sdl::Event e;
    e.type = sdl::EventType::key_down;
    e.keycode = keycode;
    e.repeat = repeat;
    e.mods = mods;
    return e;
}

sdl::Event of_type(sdl::EventType type) {
    sdl::Event e;
    e.type = type;
    return e;
}

sdl::Event pad_down(uint8_t button) {
    sdl::Event e = of_type(sdl::EventType::gamepad_button_down);
    e.pad_button = button;
    return e;
}

// The false argument builds the overlay's state without its worker thread, so a test alone decides
// when a picture appears. config must stay declared before impl, because members are built in that
// order and impl is constructed from it.
struct HostSide {
    OverlayConfig config;
    Overlay::Impl impl{config, false};

    // Publishes an image as the worker would.
    void publish(const DrawMode& mode, uint32_t width, uint32_t height, uint32_t pixel,
                 uint32_t x = 0, uint32_t y = 0) {
        // The pixels, mode, rectangle and serial change under one lock, as a reader must see them
        // together. The raised serial is what marks the picture as new; without it the game thread
        // would keep the one it has.
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.published_pixels.assign(size_t(width) * height, pixel);
        impl.published_mode = mode;
        impl.published_rect = {width, height, x, y};
        ++impl.published_serial;
    }
};

// line is the whole of standard output expected from the event, so an empty string means the event
// must print nothing.
struct OpenRow {
    const char* name;
    sdl::Event event;
    bool opens;
    bool editor;
    const char* line;
};

void PrintTo(const OpenRow& row, std::ostream* out) {
    *out << row.name;
}

class OpeningKeys : public testing::TestWithParam<OpenRow> {};

TEST_P(OpeningKeys, OpenTheMenuOrTheEditorOnlyOnAFreshPress) {
    const OpenRow& row = GetParam();
    HostSide h;
    // The capture spans only the one call, and its text is fetched before the checks run.
    testing::internal::CaptureStdout();
    const bool consumed = h.impl.handle_event(row.event);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(consumed, row.opens);
    EXPECT_EQ(h.impl.open.load(), row.opens);
    // One press asks for either the menu or the editor, not both, and a press that doesn't open
    // leaves both requests unset.
    EXPECT_EQ(h.impl.editor_requested, row.opens && row.editor);
    EXPECT_EQ(h.impl.menu_requested, row.opens && !row.editor);
    EXPECT_EQ(out, row.line);
}

// Each opening key with a repeat row shows that holding it down doesn't open the overlay; only the
// first press counts. F2 and F3 both request the editor and differ here in the printed line.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpeningKeys,
    testing::Values(
        OpenRow{"escape", key(sdl::key::escape), true, false, "overlay: opened by Escape\n"},
        OpenRow{"escape repeat", key(sdl::key::escape, true), false, false, ""},
        OpenRow{"F1", key(sdl::key::f1), true, false, "overlay: opened by F1\n"},
        OpenRow{"F1 repeat", key(sdl::key::f1, true), false, false, ""},
        OpenRow{"pad back", pad_down(sdl::pad_button::back), true, false,
                "overlay: opened by a pad's Select/Back\n"},
        OpenRow{"pad south", pad_down(sdl::pad_button::south), false, false, ""},
        OpenRow{"F2", key(sdl::key::f2), true, true, "overlay: HUD editor opened by F2\n"},
        OpenRow{"F3", key(sdl::key::f3), true, true, "overlay: HUD editor opened by F3 (list)\n"},
        OpenRow{"F3 repeat", key(sdl::key::f3, true), false, false, ""},
        OpenRow{"other key", key('a'), false, false, ""}),
    korvid::test::RowName());

TEST(OverlayQueue, TakesInputWhileOpenAndLeavesTheRestToTheHost) {
    HostSide h;
    // The flag is set directly, which skips the opening path and its requests and leaves the queue
    // empty for the count below.
    h.impl.open = true;
    // Return with Alt held is left to the host, while the plain Return after it is consumed.
    EXPECT_FALSE(h.impl.handle_event(key(sdl::key::return_, false, sdl::key_mod::lalt)));
    EXPECT_TRUE(h.impl.handle_event(key(sdl::key::return_)));
    EXPECT_TRUE(h.impl.handle_event(key(sdl::key::f3)));  // the worker decides
    EXPECT_TRUE(h.impl.handle_event(of_type(sdl::EventType::mouse_motion)));
    EXPECT_TRUE(h.impl.handle_event(of_type(sdl::EventType::gamepad_axis)));
    EXPECT_FALSE(h.impl.handle_event(of_type(sdl::EventType::gamepad_added)));
    EXPECT_FALSE(h.impl.handle_event(of_type(sdl::EventType::gamepad_removed)));
    EXPECT_FALSE(h.impl.handle_event(of_type(sdl::EventType::window_resized)));
    // Being consumed and being queued are separate decisions. Four of the eight events are
    // consumed yet six are queued, so two events that the host also handles reach the worker.
    EXPECT_EQ(h.impl.events.size(), 6u);
}

TEST(OverlayQueue, DropsEventsPastFiveHundredAndTwelveButStillConsumesThem) {
    HostSide h;
    h.impl.open = true;
    // The events carry x from 0 to 512. The queue keeps the first 512, so its last entry has x 511
    // and it is the newest event, not the oldest, that is lost.
    for (int i = 0; i < 513; ++i) {
        sdl::Event e = of_type(sdl::EventType::mouse_motion);
        e.x = float(i);
        EXPECT_TRUE(h.impl.handle_event(e));
    }
    ASSERT_EQ(h.impl.events.size(), 512u);
    EXPECT_EQ(h.impl.events.back().x, 511.0f);
}

TEST(OverlayImage, IsTakenOnlyForTheRequestedSize) {
    HostSide h;
    // changed starts as true to show that a call returning no image also writes false to it.
    bool changed = true;
    EXPECT_EQ(h.impl.image(0, 720, &changed), nullptr);
    EXPECT_FALSE(changed);
    h.impl.open = true;
    EXPECT_EQ(h.impl.image(1280, 720, &changed), nullptr);
    // The call that finds no picture still records the wanted size, which tells the worker what to
    // draw. For the window's image both size pairs are the same and the last field is false.
    EXPECT_EQ(h.impl.requested, (DrawMode{1280, 720, 1280, 720, false}));

    h.publish({1280, 720, 1280, 720, false}, 1280, 720, 0x80402010);
    const uint32_t* pixels = h.impl.image(1280, 720, &changed);
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(pixels[0], 0x80402010u);
    // The same picture can be asked for again and is still returned; only changed tells the caller
    // whether a new upload is needed.
    EXPECT_NE(h.impl.image(1280, 720, &changed), nullptr);
    EXPECT_FALSE(changed);  // nothing new published

    // A new size gives nothing until the worker published for it.
    EXPECT_EQ(h.impl.image(1920, 1080, &changed), nullptr);
    h.publish({1920, 1080, 1920, 1080, false}, 1920, 1080, 1);
    EXPECT_NE(h.impl.image(1920, 1080, &changed), nullptr);

    // Reopening forgets the taken image.
    h.impl.request_open(false);
    EXPECT_TRUE(h.impl.taken_pixels.empty());
    EXPECT_EQ(h.impl.taken_serial, 0u);
}

// The game thread takes the worker's buffer itself and hands its last one back for reuse.
TEST(OverlayImage, IsTheBufferTheWorkerPublishedNotACopy) {
    HostSide h;
    h.impl.open = true;
    const DrawMode mode{64, 32, 64, 32, false};
    bool changed;
    h.impl.image(64, 32, &changed);
    h.publish(mode, 64, 32, 7);
    // The address is noted before the game thread takes the picture. Getting the same address back
    // proves the buffer itself was handed over, as a copy would live elsewhere.
    const uint32_t* first = h.impl.published_pixels.data();
    EXPECT_EQ(h.impl.image(64, 32, &changed), first);
    {
        // Mode and rectangle stay as published, so only the pixels and the serial need to change.
        // The slot now holds the buffer received in the first exchange, not first, which the game
        // thread still shows.
        std::lock_guard<std::mutex> lock(h.impl.mutex);
        h.impl.published_pixels.assign(64 * 32, 8);
        ++h.impl.published_serial;
    }
    const uint32_t* second = h.impl.published_pixels.data();
    EXPECT_EQ(h.impl.image(64, 32, &changed), second);
    EXPECT_EQ(h.impl.published_pixels.data(), first) << "the buffer shown before goes back";
}

// After a reopening the published frame is not taken again: what the slot holds then is the
// buffer shown before, which may belong to the other target and be of another size.
TEST(OverlayDraw, AReopenedOverlayWaitsForAFreshPicture) {
    HostSide h;
    h.impl.open = true;
    bool changed;
    h.impl.image(16, 8, &changed);
    // This leaves the game thread holding a buffer of 16 * 8 = 128 pixels, which goes back into
    // the slot when the next picture is taken.
    h.publish({16, 8, 16, 8, false}, 16, 8, 0xff0000ffu);  // the window's small image
    ASSERT_NE(h.impl.image(16, 8, &changed), nullptr);
    const DrawMode mode{64, 48, 64, 48, true};
    h.publish(mode, 64, 48, 0xff00ff00u);  // the frame's large one
    std::vector<uint32_t> frame(64 * 48, 0xff000000u);
    h.impl.draw(frame.data(), 64, 48, 64, 48);
    // Index 47 * 64 + 63 is the last of the 3072 pixels, so the large picture must have covered
    // the frame to its far corner.
    EXPECT_EQ(frame[47 * 64 + 63], 0xff00ff00u);

    h.impl.request_open(false);
    // Repainting the frame black removes the earlier composite, so any colour found after the next
    // draw was put there by that draw.
    std::fill(frame.begin(), frame.end(), 0xff000000u);
    h.impl.draw(frame.data(), 64, 48, 64, 48);
    EXPECT_EQ(frame[0], 0xff000000u) << "nothing is composited until the worker draws again";
    h.publish(mode, 64, 48, 0xffff0000u);
    h.impl.draw(frame.data(), 64, 48, 64, 48);
    EXPECT_EQ(frame[47 * 64 + 63], 0xffff0000u);
}

TEST(OverlayDraw, CompositesAndWritesAPendingCaptureOnce) {
    HostSide h;
    korvid::test::ScratchDir dir("overlay");
    h.impl.open = true;
    // The first pair is the frame's size, 64x48, and the second the window's, 128x96; the last
    // field, true, marks a picture meant for the frame and not for the window.
    const DrawMode mode{64, 48, 128, 96, true};
    h.publish(mode, 16, 8, 0xff0000ff, 8, 4);  // opaque red, 16x8 at (8, 4)
    {
        std::lock_guard<std::mutex> lock(h.impl.mutex);
        h.impl.shot_pending = true;
        h.impl.shot_path = dir.file("a.png");
    }
    bool changed;
    EXPECT_EQ(h.impl.image(128, 96, &changed), nullptr);  // the capture needs the CPU path

    std::vector<uint32_t> frame(64 * 48, 0xff00ff00);
    testing::internal::CaptureStdout();
    h.impl.draw(frame.data(), 64, 48, 128, 96);
    const std::string out = testing::internal::GetCapturedStdout();
    // The rectangle is half-open: it covers x 8 to 23 and y 4 to 11. Pixel (8, 4) is its first
    // corner, while (7, 4) to the left and (8, 12) just below must keep the frame's green.
    EXPECT_EQ(frame[4 * 64 + 8], 0xff0000ffu);
    EXPECT_EQ(frame[4 * 64 + 7], 0xff00ff00u);
    EXPECT_EQ(frame[12 * 64 + 8], 0xff00ff00u);
    EXPECT_EQ(out, "overlay: wrote " + dir.file("a.png") + " (64x48)\n");
    PngImage png;
    ASSERT_TRUE(png_read_rgba(dir.path() / "a.png", png, nullptr));
    EXPECT_EQ(png.width, 64u);
    // Writing the file clears the request, so the second draw prints nothing and doesn't write the
    // capture again.
    EXPECT_FALSE(h.impl.shot_pending);

    testing::internal::CaptureStdout();
    h.impl.draw(frame.data(), 64, 48, 128, 96);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The host composites on the CPU while the window's image is not drawn yet; that fallback must
// not take the request back, or the worker would lay out for the two targets by turns.
TEST(OverlayDraw, LeavesTheWindowsRequestStandingUnlessACaptureWaits) {
    HostSide h;
    h.impl.open = true;
    // These are the requests of the two paths: image asks for the window's size, and draw asks for
    // the frame's 640x480 along with the window's 1280x720.
    const DrawMode window{1280, 720, 1280, 720, false}, frame{640, 480, 1280, 720, true};
    std::vector<uint32_t> pixels(640 * 480, 0xff000000);
    bool changed;
    EXPECT_EQ(h.impl.image(1280, 720, &changed), nullptr);
    h.impl.draw(pixels.data(), 640, 480, 1280, 720);
    // Nothing has been published, so this draw is the fallback, and the request made by image just
    // before must still stand.
    EXPECT_EQ(h.impl.requested, window);
    {
        std::lock_guard<std::mutex> lock(h.impl.mutex);
        h.impl.shot_pending = true;
    }
    EXPECT_EQ(h.impl.image(1280, 720, &changed), nullptr);
    h.impl.draw(pixels.data(), 640, 480, 1280, 720);
    // With a capture waiting, the frame's picture is the one needed, so draw now replaces the
    // window's request.
    EXPECT_EQ(h.impl.requested, frame);
}

// A capture shows the overlay as the worker drew it after the request, not an older picture.
TEST(OverlayDraw, ACaptureWaitsForAPictureDrawnAfterItsRequest) {
    HostSide h;
    korvid::test::ScratchDir dir("overlay");
    h.impl.open = true;
    const DrawMode mode{64, 48, 64, 48, true};
    std::vector<uint32_t> frame(64 * 48, 0xff00ff00);
    h.publish(mode, 64, 48, 0xff0000ff);
    h.impl.draw(frame.data(), 64, 48, 64, 48);
    {
        std::lock_guard<std::mutex> lock(h.impl.mutex);
        h.impl.shot_pending = true;
        h.impl.shot_path = dir.file("a.png");
        // Asks for the next serial after the current one. The picture already published is one
        // short, so the draw below leaves the capture pending, and the next publish reaches the
        // wanted number.
        h.impl.shot_serial = h.impl.published_serial + 1;
    }
    h.impl.draw(frame.data(), 64, 48, 64, 48);
    EXPECT_TRUE(h.impl.shot_pending);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.png")));
    h.publish(mode, 64, 48, 0xffff0000);
    testing::internal::CaptureStdout();
    h.impl.draw(frame.data(), 64, 48, 64, 48);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "overlay: wrote " + dir.file("a.png") + " (64x48)\n");
    EXPECT_FALSE(h.impl.shot_pending);
    // The frame holds the blue of the second picture, so the capture was written in the same draw
    // that composited the fresh one.
    EXPECT_EQ(frame[0], 0xffff0000u);
}

TEST(OverlayTasks, RunOnTheGameThreadInPostingOrder) {
    HostSide h;
    std::vector<int> ran;
    h.impl.post([&] { ran.push_back(1); });
    h.impl.post([&] { ran.push_back(2); });
    // Posting only queues a task; the tick runs what is queued, in order. The second tick finds
    // nothing left, so a task doesn't run twice.
    h.impl.tick(7);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    h.impl.tick(8);
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(h.impl.frame, 8u);
}

TEST(OverlayTick, WakesTheWorkerOnTheScriptsStartFrameOnly) {
    HostSide h;
    h.impl.script_pending = true;
    h.impl.start_frame = 300;
    // The count is compared with its value at this point, so signals raised while the overlay was
    // being set up don't matter.
    const uint64_t before = h.impl.signals;
    h.impl.tick(299);
    EXPECT_EQ(h.impl.signals, before);
    h.impl.tick(300);
    EXPECT_EQ(h.impl.signals, before + 1);
    // The worker is woken on the exact frame, not on every frame from 300 on, so tick 301 adds no
    // signal.
    h.impl.tick(301);
    EXPECT_EQ(h.impl.signals, before + 1);
}

}  // namespace
}  // namespace lanterix::frontend
