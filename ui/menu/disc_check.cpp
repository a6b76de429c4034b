/*
 * Checks that a disc image holds the boot file the game expects and carries the verdict to the
 * menu. A probe opens the image, finds the boot file and compares its SHA-1 with the configured
 * one. The stored image is probed either at once or on a background thread, whose result the menu
 * has to collect by polling; a newly picked image is probed at once and saved if it can be used,
 * or refused in a dialog. A generation counter shared by these steps keeps a late background
 * result from overwriting a newer choice.
 */
#include "ui/menu/disc_check.h"

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "app/sha1.h"
#include "console/disc/disc.h"
#include "console/disc/toc.h"
#include "console/host/printable.h"
#include "framework/settings/settings_store.h"
#include "ui/menu/markup.h"
#include "ui/menu/menu_ui.h"
#include "ui/shell/utf8_path.h"
#include "ui/shell/wide_path.h"

namespace lanterix::frontend {

namespace fs = std::filesystem;

DiscCheck probe_disc(const std::wstring& path, const std::string& expected) {
    DiscCheck check;
    const fs::path file = path_of_wide(path);
    check.path = file.string();
    check.expected = expected;

    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        check.status = DiscCheck::unreadable;
        check.message = "file not found";
        return check;
    }
    std::string error;
    const std::unique_ptr<korvid::gdrom::Disc> disc = korvid::gdrom::open_disc(file, error);
    if (!disc) {
        check.status = DiscCheck::unreadable;
        check.message = error.empty() ? "not a disc image this build can read" : error;
        return check;
    }
    std::vector<uint8_t> bytes;
    std::string name;
    if (!korvid::gdrom::find_boot_file(*disc, "", bytes, &name)) {
        check.status = DiscCheck::no_boot_file;
        check.message = "no boot file in the image's filesystem";
        return check;
    }
    check.boot_file = name;
    check.digest = sha1_hex(bytes.data(), bytes.size());
    if (expected.empty()) {
        check.status = DiscCheck::no_digest;
    } else {
        // The comparison is letter for letter, so the expected digest must be written in the same
        // case as sha1_hex() produces.
        check.status = check.digest == expected ? DiscCheck::verified : DiscCheck::mismatch;
    }
    return check;
}

// Without an expected digest there is nothing to contradict the image, so it counts as usable.
bool usable(const DiscCheck& check) {
    return check.status == DiscCheck::verified || check.status == DiscCheck::no_digest;
}

void MenuUi::start_verify(bool now) {
    const std::string image = context_.store ? context_.store->get("disc", "") : std::string();
    if (image.empty()) {
        // With verifying_ off, collect_verify() ignores a check still running for an earlier
        // image.
        disc_ = DiscCheck{};
        verifying_ = false;
        return;
    }
    const std::string expected = config_loaded_ ? config_.sha1_1st_read : std::string();
    const std::wstring path = wide_of_utf8(image);
    DiscProbe probe = probe_ ? probe_ : DiscProbe(probe_disc);
    if (now) {
        disc_ = probe(path, expected);
        verifying_ = false;
        return;
    }
    verifying_ = true;
    pending_generation_ = ++verify_generation_;
    // The probe, path and digest are copied into the task, so it reads no menu state from its
    // thread. Replacing a future from std::async waits for its task if that is still running.
    pending_check_ = std::async(std::launch::async, [probe = std::move(probe), path, expected] {
        return probe(path, expected);
    });
}

void MenuUi::collect_verify() {
    if (!verifying_ || !pending_check_.valid()) return;
    // A zero wait only polls, so the caller is not held up.
    if (pending_check_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    DiscCheck result = pending_check_.get();
    verifying_ = false;
    // A result for an image the player has replaced since says nothing about the current one.
    if (pending_generation_ != verify_generation_) return;
    disc_ = std::move(result);
    dirty_ = true;
}

void MenuUi::finish_verify() {
    // An unfinished background check is waited out, then its result is passed over in favour of a
    // fresh probe on this thread.
    if (verifying_ && pending_check_.valid()) pending_check_.wait();
    verifying_ = false;
    start_verify(true);
    dirty_ = true;
}

void MenuUi::on_disc_chosen(const std::string& path) {
    choosing_disc_ = false;
    dirty_ = true;
    // An empty path means that nothing was chosen; the current disc stays.
    if (path.empty()) return;

    const std::string expected = config_loaded_ ? config_.sha1_1st_read : std::string();
    const DiscCheck check =
        probe_ ? probe_(wide_of_utf8(path), expected) : probe_disc(wide_of_utf8(path), expected);
    const size_t separator = path.find_last_of("\\/");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);

    if (usable(check)) {
        disc_ = check;
        // The background check of the image chosen before no longer decides anything.
        ++verify_generation_;
        verifying_ = false;
        if (context_.store) {
            context_.store->set("disc", path);
            // A failed save is reported, but the disc stays in use for this run.
            if (!context_.store->save()) {
                std::fprintf(stderr, "launcher: could not write %s\n",
                             korvid::host::printable(utf8_of(context_.store->path())).c_str());
            }
        }
        std::printf("launcher: disc loaded: %s\n", korvid::host::printable(path).c_str());
        focus_target_ = "l-start";
        return;
    }

    modal_open_ = true;
    // A status of no_boot_file falls to the other branch together with unreadable, since neither
    // has a digest to show.
    if (check.status == DiscCheck::mismatch) {
        modal_.title = "Wrong release or revision";
        modal_.text = name + " is a different release or revision of " + title() +
                      ". This port is built for one exact version and cannot run another.";
        modal_.detail = "disc&#160;&#160;" + escape(check.digest) + "<br/>expected&#160;&#160;" +
                        escape(check.expected);
    } else {
        modal_.title = "Cannot read this image";
        modal_.text =
            name + ": " +
            (check.message.empty() ? std::string("not a readable disc image") : check.message) +
            ". Choose a .cue, .gdi or .chd dump of your own disc.";
        modal_.detail.clear();
    }
    modal_.confirm = false;
    focus_target_ = "modal-ok";
    std::printf("launcher: disc refused: %s\n", modal_.title.c_str());
}

}  // namespace lanterix::frontend
