/*
 * Gives a test a document it can lay out and draw without a window. Building a Page loads the
 * fonts, installs its message log and creates a context; load() then parses and lays out the
 * markup, after which rect() can be asked, while pixel() needs a draw() first. The system
 * interface is a single global setting, so the Page built last gets the messages, and destroying
 * any Page clears it.
 */
#pragma once

// Shared pieces of the interface tests: the Inter faces, a system interface that keeps the
// messages, and a context drawing into a SoftRenderer.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ui/core/context.h"
#include "ui/render/soft_renderer.h"
#include "ui/text/font_engine.h"

namespace lanterix::ui {

// An exact comparison without tolerance. It lives in RectF's own namespace so that EXPECT_EQ finds
// it by argument-dependent lookup, as it does the printing operator below.
inline bool operator==(const RectF& a, const RectF& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline std::ostream& operator<<(std::ostream& out, const RectF& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

}  // namespace lanterix::ui

namespace lanterix::ui::test {

inline std::string font_path(const char* file) {
    return std::string(KORVID_BINARY_DIR) + "/bin/frontend/fonts/" + file;
}

// Registers Inter 400, 600 and 700 once per process.
inline void load_inter() {
    // The result is kept, so after one failed load each later call fails the assertion too without
    // trying again.
    static bool loaded = [] {
        bool ok = load_font_face(font_path("Inter-Regular.ttf"), "Inter", 400) &&
                  load_font_face(font_path("Inter-SemiBold.ttf"), "Inter", 600) &&
                  load_font_face(font_path("Inter-Bold.ttf"), "Inter", 700);
        return ok;
    }();
    // ASSERT returns from this function only; the calling test or constructor continues.
    ASSERT_TRUE(loaded) << "the Inter faces are copied beside the program by the build";
}

class MessageLog : public SystemInterface {
public:
    bool log_message(LogType, const std::string& message) override {
        messages.push_back(message);
        return true;
    }
    void set_mouse_cursor(const std::string& name) override { cursors.push_back(name); }
    std::vector<std::string> messages;
    std::vector<std::string> cursors;
};

// A context of the given size with its own message log and software target.
struct Page {
    MessageLog log;
    frontend::SoftRenderer renderer;
    std::unique_ptr<Context> context;
    // Null until load() has run; get() and rect() use it unchecked.
    Document* document = nullptr;

    Page(int width, int height, float dp_ratio = 1.0f) {
        load_inter();
        // Installed before the context is created, so that messages from its construction are
        // logged as well.
        set_system_interface(&log);
        context = std::make_unique<Context>("test", Vector2i{width, height}, &renderer);
        context->set_density_independent_pixel_ratio(dp_ratio);
    }
    ~Page() {
        // The context goes while the log is still installed and the renderer still exists; only
        // then is the global pointer cleared, before the log itself is destroyed.
        context.reset();
        set_system_interface(nullptr);
    }
    Document* load(const std::string& rml, const std::string& url = "[test]") {
        document = context->load_document_from_memory(rml, url);
        document->show();
        context->update();
        return document;
    }
    Element* get(const std::string& id) { return document->get_element_by_id(id); }
    RectF rect(const std::string& id) {
        Element* e = get(id);
        EXPECT_NE(e, nullptr) << id;
        // EXPECT does not stop the function, so a missing element is answered with an empty
        // rectangle.
        if (!e) return {};
        Vector2f at = e->absolute_offset(), size = e->box_size();
        return {at.x, at.y, size.x, size.y};
    }
    void draw() {
        Vector2i d = context->dimensions();
        renderer.resize(uint32_t(d.x), uint32_t(d.y));
        context->render();
    }
    uint32_t pixel(int x, int y) const {
        // Rows follow one another: at a width of 100, pixel (3, 2) is 2 * 100 + 3 = 203. The point
        // must lie inside the size last drawn.
        return renderer.pixels()[size_t(y) * renderer.width() + size_t(x)];
    }
};

}  // namespace lanterix::ui::test
