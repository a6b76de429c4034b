#include "port/tovask/title_bindings.h"

#include "port/tovask/title_preset.h"
#include "window/input/bindings.h"

void title_bindings(korvid::input::BindingTable& primary, korvid::input::BindingTable& second) {
    using korvid::input::PadControl;
    for (std::uint32_t i = 0; i < 15; ++i) {
        primary[PadControl(i)] = korvid::input::Binding{};
        second[PadControl(i)] = korvid::input::Binding{};
    }
    for (const tovask::PresetSlot& slot : tovask::title_preset) {
        korvid::input::Binding& b = (slot.second ? second : primary)[PadControl(slot.control)];
        b.kind = static_cast<decltype(b.kind)>(slot.kind);
        b.name = slot.name;
        b.direction = 1;
    }
}
