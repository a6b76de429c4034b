#pragma once

// The in-game overlay the framework owns: the settings menu and the HUD editor drawn by a
// thread of their own over the running game. Every operation here runs on the game thread.

#include <memory>

#include "framework/core/frontend.h"

namespace lanterix::frontend {

class InGameOverlay final : public Overlay {
public:
    // Starts the worker thread; nothing of the interface library exists before the first
    // opening.
    explicit InGameOverlay(const OverlayConfig& config);
    ~InGameOverlay() override;

    bool handle_event(const korvid::sdl::Event& event) override;
    bool is_open() const override;
    const std::uint32_t* image(unsigned width, unsigned height, bool* changed) override;
    void draw(std::uint32_t* pixels, unsigned width, unsigned height, unsigned view_width,
              unsigned view_height) override;
    void tick(std::uint64_t frame) override;
    void run_posted() override;

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lanterix::frontend
