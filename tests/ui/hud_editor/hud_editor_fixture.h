/*
 * Drives the HUD editor from a snapshot to the edits it asks for, with no window or game behind
 * it. A test sets the snapshot with publish or open_with, a refresh takes it through the
 * take_snapshot hook, and events go in through the editor's handle. Saves, edits and anchor
 * choices reach the recording vectors and counters only after run_jobs has called the posted jobs,
 * while a pause reaches its vector at once. The clock stands still unless a test advances it,
 * which a second refresh may need before it takes a new snapshot.
 */
#pragma once

// A HUD editor loaded into a 1280x720 context of its own, with HUD hooks that record their
// calls, a clock the test sets, posted jobs kept until the test runs them, and helpers that feed
// it window events.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/hud_editor/hud_editor.h"
#include "window/sdl/events.h"

namespace lanterix::frontend::test {

namespace sdl = korvid::sdl;

// A box whose rectangle as drawn and before correction are the same.
inline hud::Box hud_box(hud::Rect rect, std::uint8_t anchor, bool in_hud = true,
                        std::int32_t override_index = -1, std::vector<std::uint32_t> tcw = {}) {
    hud::Box box;
    // The editor's log lines name the source rectangle, so a test that must tell the two apart
    // changes source afterwards.
    box.rect = box.source = rect;
    box.anchor = anchor;
    box.in_hud = in_hud;
    // -1 stands for a box without an override; 0 is already the index of one.
    box.override_index = override_index;
    box.tcw = std::move(tcw);
    return box;
}

class HudEditorTest : public testing::Test {
protected:
    HudEditorTest() {
        ui::test::load_inter();
        ui::set_system_interface(&log);
        context = std::make_unique<ui::Context>("overlay", ui::Vector2i{1280, 720}, &renderer);
        editor = std::make_unique<HudEditor>(
            config(), [this](std::function<void()> job) { jobs.push_back(std::move(job)); },
            [this] { ++close_requests; }, [this] { return now; });
    }
    // The editor goes before the context it was loaded into, and the interface is cleared last
    // because it points at log, a member that dies after this body.
    ~HudEditorTest() override {
        editor.reset();
        context.reset();
        ui::set_system_interface(nullptr);
    }

    OverlayConfig config() {
        OverlayConfig c;
        c.editor_active = [this](bool shown) { active.push_back(shown); };
        c.take_snapshot = [this](hud::Snapshot& out) {
            ++snapshot_requests;
            // Before the first publish the hook reports failure and leaves out as it was.
            if (!ready) return false;
            out = published;
            return true;
        };
        c.edit_box = [this](const hud::Box& box, hud::Edit edit) { edits.push_back({box, edit}); };
        c.save_overrides = [this] { ++saves; };
        c.set_paused = [this](bool pause) { pauses.push_back(pause); };
        c.set_anchor = [this](const hud::Box& box, const std::string& anchor) {
            anchors.push_back({box, anchor});
        };
        return c;
    }

    // Loads the page, sizes the view and opens the editor; the first refresh takes `snapshot`.
    void open_with(const hud::Snapshot& snapshot, bool list_view = false) {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(editor->load(context.get()));
        editor->set_view_size(1280, 720);
        publish(snapshot);
        editor->open(list_view);
        editor->refresh();
        context->update();
    }
    // What the host's next snapshot will be; a new frame number unless one is given.
    void publish(hud::Snapshot snapshot) {
        // Frame 0 counts as not given. The snapshot is a copy, so publishing the same variable
        // twice gives two frame numbers.
        if (snapshot.frame == 0) snapshot.frame = ++frames;
        published = std::move(snapshot);
        ready = true;
    }
    void run_jobs() {
        std::vector<std::function<void()>> taken;
        // Swapping first means that a job posted while these run lands in the emptied vector and
        // waits for the next call, without disturbing the loop.
        taken.swap(jobs);
        for (auto& job : taken) job();
    }

    ui::Element* get(const std::string& id) { return editor->document()->get_element_by_id(id); }
    std::string text_of(const std::string& id) {
        ui::Element* e = get(id);
        return e ? e->inner_text() : "<missing " + id + ">";
    }
    // The centre of an element in context pixels.
    ui::Vector2f centre_of(const std::string& id) {
        // Offsets and sizes come from the last layout, so it is brought up to date before they are
        // read.
        context->update();
        ui::Element* e = get(id);
        EXPECT_NE(e, nullptr) << id;
        if (!e) return {};
        const ui::Vector2f at = e->absolute_offset(), size = e->box_size();
        return {at.x + size.x / 2, at.y + size.y / 2};
    }

    // Stands in for the mapping from window to context pixels; returning true says that the point
    // could be mapped.
    static bool same_place(float x, float y, float& out_x, float& out_y) {
        out_x = x;
        out_y = y;
        return true;
    }
    bool send(const sdl::Event& event) { return editor->handle(event, same_place); }
    bool key(std::int32_t code, bool repeat = false) {
        sdl::Event e;
        e.type = sdl::EventType::key_down;
        e.keycode = code;
        e.repeat = repeat;
        return send(e);
    }
    bool move_to(float x, float y) {
        sdl::Event e;
        e.type = sdl::EventType::mouse_motion;
        e.x = x;
        e.y = y;
        return send(e);
    }
    bool move_to(const std::string& id) {
        const ui::Vector2f at = centre_of(id);
        return move_to(at.x, at.y);
    }
    bool button(bool down, std::uint8_t which = sdl::mouse_button::left) {
        // The event carries no position: a press acts where the last motion event left the
        // pointer, so move_to comes first.
        sdl::Event e;
        e.type = down ? sdl::EventType::mouse_button_down : sdl::EventType::mouse_button_up;
        e.button = which;
        return send(e);
    }
    void click(std::uint8_t which = sdl::mouse_button::left) {
        button(true, which);
        button(false, which);
    }

    ui::test::MessageLog log;
    SoftRenderer renderer;
    std::unique_ptr<ui::Context> context;
    std::uint64_t now = 100000;
    std::vector<std::function<void()>> jobs;
    int close_requests = 0;
    std::vector<bool> active;
    std::vector<bool> pauses;
    int snapshot_requests = 0;
    bool ready = false;
    hud::Snapshot published;
    std::uint64_t frames = 0;
    std::vector<std::pair<hud::Box, hud::Edit>> edits;
    int saves = 0;
    std::vector<std::pair<hud::Box, std::string>> anchors;
    std::unique_ptr<HudEditor> editor;
};

}  // namespace lanterix::frontend::test
