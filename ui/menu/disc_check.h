#pragma once

// The check of a disc image against the release the port was built for: the boot file that the
// image's IP.BIN names, read off its filesystem, and its SHA-1 against the expected digest.

#include <string>

namespace lanterix::frontend {

struct DiscCheck {
    enum Status : int {
        unchecked = 0,     // no disc chosen, or no check has run
        verified = 1,      // the boot file's digest equals the expected one
        no_digest = 2,     // the boot file was read; nothing to compare it with
        mismatch = 3,      // another release or revision
        no_boot_file = 4,  // the image opened, its filesystem has no boot file
        unreadable = 5,    // not a regular file, or the image cannot be opened
    };
    int status = unchecked;
    std::string path;       // the image, as narrow file-system text
    std::string boot_file;  // as IP.BIN names it, upper case
    std::string digest;     // 40 lower-case hexadecimal digits
    std::string expected;
    std::string message;  // why the check failed (no_boot_file, unreadable)
};

// Reads the image; touches nothing else, so it runs on any thread.
DiscCheck probe_disc(const std::wstring& path, const std::string& expected);
// verified or no_digest: the game may start from this image.
bool usable(const DiscCheck& check);

}  // namespace lanterix::frontend
