#include "ui/menu/disc_check.h"

#include "ui/menu/menu_ui.h"

namespace lanterix::frontend {

DiscCheck probe_disc(const std::wstring&, const std::string& expected) {
    DiscCheck check;
    check.expected = expected;
    return check;
}

bool usable(const DiscCheck& check) {
    return check.status == DiscCheck::verified || check.status == DiscCheck::no_digest;
}

void MenuUi::start_verify(bool) {}
void MenuUi::finish_verify() {}
void MenuUi::on_disc_chosen(const std::string&) {}
void MenuUi::collect_verify() {}

}  // namespace lanterix::frontend
