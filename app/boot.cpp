/*
 * Gathers what the assembly needs before a console exists: the configuration, the disc and the
 * boot file. prepare_boot reads the configuration first because it names the other two. A boot
 * file on the host is preferred, and the disc is searched only when that cannot be read. Mods are
 * laid over the disc last, so they do not affect which boot file is found or its digest.
 */
#include "app/boot.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/sha1.h"
#include "console/disc/mod_disc.h"
#include "console/disc/toc.h"

bool read_whole_file(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::error_code ec;
    // The error_code overload makes a failed lookup return false where the other one would throw.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
    // out is replaced only after a complete read; every failure leaves its old content alone. An
    // empty file succeeds with no bytes.
    out = std::move(bytes);
    return true;
}

bool digest_matches(const std::string& computed, const std::string& configured) {
    if (configured.empty()) return true;
    if (computed.size() != configured.size()) return false;
    for (size_t i = 0; i < computed.size(); ++i) {
        // tolower is undefined for negative values, hence the unsigned casts. The length check
        // above keeps both indexes in range.
        const auto a = static_cast<unsigned char>(computed[i]);
        const auto b = static_cast<unsigned char>(configured[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

int prepare_boot(const RunSettings& settings, BootStage& out) {
    std::string error;
    if (!load_game_config(std::filesystem::path(settings.config), out.config, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    GameConfig& config = out.config;
    // A disc given in the settings replaces the configured one. With neither, out.disc stays null.
    if (settings.disc) config.disc_image = std::filesystem::path(settings.disc);
    if (config.disc_image) {
        out.disc = korvid::gdrom::open_disc(*config.disc_image, error);
        if (!out.disc) {
            std::fprintf(stderr, "disc: %s\n", error.c_str());
            return 2;
        }
    }

    if (!read_whole_file(config.binary_path, out.boot_image)) {
        if (!out.disc) {
            std::fprintf(stderr, "cannot read %s\n", config.binary_path.string().c_str());
            return 2;
        }
        std::vector<uint8_t> bytes;
        std::string name;
        if (!korvid::gdrom::find_boot_file(*out.disc, "", bytes, &name)) {
            std::fprintf(stderr, "disc: no boot file in the image's filesystem\n");
            return 2;
        }
        const std::string digest = sha1_hex(bytes.data(), bytes.size());
        // Compared before the bytes are handed over, so a disc of another release leaves
        // boot_image unfilled and ends with its own code, 3.
        if (!digest_matches(digest, config.sha1_1st_read)) {
            std::fprintf(stderr,
                         "disc: %s has SHA-1 %s, but this build was made from %s.\nThis is a "
                         "different release or revision of the game; it cannot run here.\n",
                         name.c_str(), digest.c_str(), config.sha1_1st_read.c_str());
            return 3;
        }
        out.boot_image = std::move(bytes);
    }

    if (!settings.mods.empty()) {
        if (!out.disc) {
            std::fprintf(stderr, "--mod needs a disc image (--disc or [disc] image)\n");
            return 2;
        }
        std::string log;
        // Ownership of the disc passes through apply_mods, and what comes back takes its place.
        out.disc = korvid::gdrom::apply_mods(std::move(out.disc), settings.mods, log);
        if (!log.empty()) {
            std::fputs(log.c_str(), stdout);
            if (log.back() != '\n') std::fputc('\n', stdout);
        }
    }
    return -1;
}
