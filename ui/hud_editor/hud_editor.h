#pragma once

// Placeholder of the HUD editor's interface for the overlay; the editor itself lives on its own
// branch.

#include <functional>
#include <string>

#include "framework/core/frontend.h"
#include "ui/core/context.h"

namespace korvid::sdl {
struct Event;
}

namespace lanterix::frontend {

class HudEditor : public ui::EventListener {
public:
    using MapPoint = std::function<bool(float x, float y, float& out_x, float& out_y)>;
    HudEditor(const OverlayConfig& config, std::function<void(std::function<void()>)> post,
              std::function<void()> request_close);
    ~HudEditor() override;
    bool load(ui::Context* context, std::string* error);
    void open(bool list_mode);
    void close();
    void refresh();
    void set_view_size(float width, float height);
    void set_picture_rect(float x, float y, float width, float height);
    bool handle(const korvid::sdl::Event& event, const MapPoint& map_point);
    void set_select_value(const std::string& id, const std::string& value);
    bool take_redraw();
    ui::Document* document() const { return document_; }
    void process_event(ui::Event& event) override;

private:
    ui::Document* document_ = nullptr;
};

}  // namespace lanterix::frontend
