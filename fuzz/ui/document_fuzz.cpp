// The input is a style sheet and markup separated by the first NUL byte (markup alone when
// there is none). Neither may crash the library, hang it or make it read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/context.h"
#include "ui/render/soft_renderer.h"
#include "ui/style/stylesheet.h"
#include "ui/text/font_engine.h"

namespace {

using namespace lanterix;

// Swallows the library's log messages, which malformed input would otherwise print on run after
// run.
class Quiet : public ui::SystemInterface {
public:
    bool log_message(ui::LogType, const std::string&) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Quiet quiet;
    // The static initializer runs once per process and installs the quiet interface before the
    // font is loaded, so messages from loading are dropped as well.
    static bool fonts = [] {
        ui::set_system_interface(&quiet);
        return ui::load_font_face(
            std::string(KORVID_BINARY_DIR) + "/bin/frontend/fonts/Inter-Regular.ttf", "Inter", 400);
    }();
    (void)fonts;
    std::string input(reinterpret_cast<const char*>(data), size);
    // For the input "a{}", NUL, "<p>", split is 3, the sheet is "a{}" and the markup "<p>". Later
    // NUL bytes stay in the markup.
    size_t split = input.find('\0');
    std::string sheet = split == std::string::npos ? std::string() : input.substr(0, split);
    std::string markup = split == std::string::npos ? input : input.substr(split + 1);

    std::vector<std::string> messages;
    ui::parse_style_sheet(sheet, messages);

    frontend::SoftRenderer renderer;
    ui::Context context("fuzz", {160, 120}, &renderer);
    context.set_density_independent_pixel_ratio(1.5f);
    // The sheet is parsed a second time here, inside markup, where a "</style>" in it can end the
    // element early.
    std::string rml =
        "<rml><head><style>" + sheet + "</style></head><body>" + markup + "</body></rml>";
    ui::Document* document = context.load_document_from_memory(rml, "/fuzz/page.rml");
    document->show();
    ui::Document* bare = context.load_document_from_memory(markup, "/fuzz/bare.rml");
    bare->show();
    renderer.resize(160, 120);
    context.render();
    for (int step = 0; step < 4; ++step) {
        // The pointer visits (20,15), (55,40), (90,65) and (125,90), all inside the 160x120
        // context.
        context.process_mouse_move(20 + step * 35, 15 + step * 25, 0);
        context.process_mouse_button_down(0, 0);
        context.process_mouse_button_up(0, 0);
        context.process_mouse_wheel(step % 2 ? -1.0f : 2.0f, 0);
        context.process_key_down(ui::KI_RETURN, 0);
    }
    if (ui::Element* first = document->query_selector("div, span, select")) {
        first->set_inner_rml(markup);
        first->scroll_into_view();
        first->focus(true);
    }
    renderer.resize(160, 120);
    // The second render covers the state left by the input events and the replaced inner markup.
    context.render();
    return 0;
}
