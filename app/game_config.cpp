/*
 * Turns a game's TOML file into a GameConfig, stopping at the first problem with a message that
 * names the key. load_game_config reads the whole file and hands its text to parse_game_config,
 * which fetches each value through small typed readers. Those share one convention: false means
 * that error has been set, and an absent optional key leaves its target as it was, so the defaults
 * of GameConfig and Relocation survive. Relative paths are resolved against the directory of the
 * config file.
 */
#include "app/game_config.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <toml++/toml.h>

#include "console/host/printable.h"

namespace {

using Path = std::filesystem::path;

// A key of a root table, found only when the root key holds a table.
const toml::node* find(const toml::table& root, const char* table, const char* key) {
    // as_table gives null both for an absent key and for one of another type, so "game = 3" is
    // later reported as a missing game.id.
    const toml::table* t = root[table].as_table();
    return t ? t->get(key) : nullptr;
}

bool read_string(const toml::node* node, const char* key, std::string& out, std::string& error,
                 bool required) {
    if (!node) {
        if (!required) return true;
        error = std::string(key) + " is required";
        return false;
    }
    const auto* s = node->as_string();
    if (!s) {
        error = std::string(key) + " must be a string";
        return false;
    }
    out = s->get();
    return true;
}

// The unsigned 32-bit rule: integers in range, booleans as 1 or 0, whole finite floats in range.
bool to_u32(const toml::node& node, uint32_t& out) {
    // The types are tried in turn, and any other type, a string for instance, is refused.
    if (const auto* i = node.as_integer()) {
        const int64_t v = i->get();
        if (v < 0 || v > 0xFFFFFFFFll) return false;
        out = static_cast<uint32_t>(v);
        return true;
    }
    if (const auto* b = node.as_boolean()) {
        out = b->get() ? 1 : 0;
        return true;
    }
    if (const auto* f = node.as_floating_point()) {
        const double d = f->get();
        // The range is checked before the cast because converting an out-of-range double is
        // undefined. 3.0 passes; 2.5, -1.0 and infinity do not.
        if (!std::isfinite(d) || d != std::floor(d) || d < 0.0 || d > 4294967295.0) return false;
        out = static_cast<uint32_t>(static_cast<int64_t>(d));
        return true;
    }
    return false;
}

bool read_u32(const toml::node* node, const char* key, uint32_t& out, std::string& error,
              bool required) {
    if (!node) {
        if (!required) return true;
        error = std::string(key) + " is required";
        return false;
    }
    if (!to_u32(*node, out)) {
        error = std::string(key) + " must be an unsigned 32-bit integer";
        return false;
    }
    return true;
}

bool read_address_array(const toml::node* node, const char* key, std::vector<uint32_t>& out,
                        std::string& error) {
    if (!node) return true;
    const toml::array* a = node->as_array();
    if (!a) {
        error = std::string(key) + " must be an array of addresses";
        return false;
    }
    // Values are appended, not assigned; read_relocation relies on this to keep the single entry
    // it has already stored.
    for (const toml::node& element : *a) {
        uint32_t v = 0;
        if (!to_u32(element, v)) {
            error = std::string(key) + " entries must be unsigned 32-bit integers";
            return false;
        }
        out.push_back(v);
    }
    return true;
}

// The boolean rule: booleans as they are, integers by non-zero, anything else the default.
bool read_bool(const toml::node* node, bool fallback) {
    if (!node) return fallback;
    if (const auto* b = node->as_boolean()) return b->get();
    if (const auto* i = node->as_integer()) return i->get() != 0;
    return fallback;
}

// C strtoul with base 0 into a 32-bit unsigned type; returns false unless the whole text is used.
bool parse_address_key(const std::string& key, uint32_t& out) {
    if (key.empty()) return false;
    const char* p = key.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    // The sign is taken off here because strtoull would negate in 64 bits, where "-1" exceeds the
    // 32-bit range. Negated below in 32 bits, "-0x100" becomes 0xFFFFFF00.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // strtoull would itself skip more spaces or accept another sign, so "--5" and "- 5" are
    // refused first.
    if (*p == '+' || *p == '-' || *p == ' ' || (*p >= '\t' && *p <= '\r')) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, 0);
    // Base 0 reads "0x10" as 16 and "010" as octal 8; "12z" leaves text over and fails.
    if (end == p || *end != '\0') return false;
    // Too large a number saturates, and a minus sign makes no difference to that: the result is
    // still 0xFFFFFFFF.
    if (errno == ERANGE || v > 0xFFFFFFFFull) {
        out = 0xFFFFFFFFu;
    } else {
        out = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(v))
                       : static_cast<uint32_t>(v);
    }
    return true;
}

bool read_address_names(const toml::node* node, const char* name,
                        std::map<uint32_t, std::string>& out, std::string& error) {
    if (!node) return true;
    const toml::table* t = node->as_table();
    if (!t) {
        error = std::string(name) + " must be a table of \"0xADDRESS\" = \"name\"";
        return false;
    }
    std::vector<std::pair<std::string, const toml::node*>> entries;
    for (const auto& [key, value] : *t) entries.emplace_back(std::string(key.str()), &value);
    // The order of the key texts decides which bad entry is reported first and which name wins
    // when two keys mean the same address.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : entries) {
        uint32_t address = 0;
        const auto* s = value->as_string();
        if (!parse_address_key(key, address) || !s) {
            error = std::string(name) + ": key " + korvid::host::printable(key) +
                    " must be an address and the value a name";
            return false;
        }
        // A later spelling replaces an earlier one: "0x10" and "16" are the same address, and "16"
        // sorts last, so its name stays.
        out[address] = s->get();
    }
    return true;
}

Path join(const Path& dir, const std::string& text) {
    const Path p(text);
    // An empty dir means the config was named without a directory, so the path stays relative to
    // the working directory.
    if (p.is_absolute() || dir.empty()) return p;
    return dir / p;
}

bool valid_id(const std::string& id) {
    if (id.empty()) return false;
    // Explicit ASCII ranges keep the result independent of the locale, unlike isalnum.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// A relocation takes its bytes either from a file or from a source address. With a file, the size
// may be left out; with a source, both size and dest are needed.
bool read_relocation(const toml::table& t, const Path& dir, Relocation& r, std::string& error) {
    std::string file;
    const toml::node* file_node = t.get("file");
    if (!read_string(file_node, "relocations.file", file, error, false)) return false;
    // The test is for the key, not its text, so an empty file name is an error and does not fall
    // through to the source form.
    if (file_node) {
        if (file.empty()) {
            error = "relocations.file must not be empty";
            return false;
        }
        if (t.get("source")) {
            error = "relocations.file and relocations.source cannot both be set";
            return false;
        }
        r.file = join(dir, file);
        if (!read_u32(t.get("size"), "relocations.size", r.size, error, false)) return false;
        if (!read_u32(t.get("dest"), "relocations.dest", r.dest, error, true)) return false;
    } else {
        if (!read_u32(t.get("source"), "relocations.source", r.source, error, true)) return false;
        if (!read_u32(t.get("size"), "relocations.size", r.size, error, true)) return false;
        if (!read_u32(t.get("dest"), "relocations.dest", r.dest, error, true)) return false;
    }
    // Both spellings may be present: the single entry goes first and the entries array follows it.
    if (const toml::node* entry = t.get("entry")) {
        uint32_t v = 0;
        if (!read_u32(entry, "relocations.entry", v, error, true)) return false;
        r.entries.push_back(v);
    }
    if (!read_address_array(t.get("entries"), "relocations.entries", r.entries, error)) {
        return false;
    }
    // Flags cannot fail the parse; a value that is neither a boolean nor an integer counts as
    // false here.
    r.no_fold = read_bool(t.get("no_fold"), false);
    r.overlay = read_bool(t.get("overlay"), false);
    return true;
}

}  // namespace

// Fills config from TOML text. A syntax error leaves config untouched, but a later failure leaves
// it reset and partly filled, so its contents count only when the result is true.
bool parse_game_config(const std::string& text, const Path& config_dir, GameConfig& config,
                       std::string& error) {
    toml::table root;
    try {
        root = toml::parse(std::string_view(text));
    } catch (const toml::parse_error& e) {
        std::ostringstream message;
        message << "TOML parse error: " << korvid::host::printable(e.description()) << " at line "
                << e.source().begin.line;
        error = message.str();
        return false;
    }
    // Starting from a fresh object keeps lists and names of an earlier parse from mixing with this
    // one, since the array readers append.
    config = GameConfig();
    config.config_dir = config_dir;

    if (!read_string(find(root, "game", "id"), "game.id", config.id, error, true) ||
        !read_string(find(root, "game", "title"), "game.title", config.title, error, true) ||
        !read_string(find(root, "game", "region"), "game.region", config.region, error, false) ||
        !read_string(find(root, "game", "product"), "game.product", config.product, error, false) ||
        !read_string(find(root, "disc", "sha1_1st_read"), "disc.sha1_1st_read",
                     config.sha1_1st_read, error, false) ||
        !read_string(find(root, "disc", "chd_sha1"), "disc.chd_sha1", config.chd_sha1, error,
                     false)) {
        return false;
    }
    std::string image;
    if (!read_string(find(root, "disc", "image"), "disc.image", image, error, false)) return false;
    // An empty image is treated like an absent one; joining it would yield the config directory
    // itself.
    if (!image.empty()) config.disc_image = join(config_dir, image);
    if (!valid_id(config.id)) {
        error = "game.id must be [A-Za-z0-9_-]+";
        return false;
    }

    std::string binary;
    // The node is kept because the default below depends on whether the key exists, not on its
    // value: an explicit 0 is still checked against the load address.
    const toml::node* link = find(root, "binary", "link_address");
    if (!read_string(find(root, "binary", "path"), "binary.path", binary, error, true) ||
        !read_u32(find(root, "binary", "load_address"), "binary.load_address", config.load_address,
                  error, true) ||
        !read_u32(link, "binary.link_address", config.link_address, error, false) ||
        !read_u32(find(root, "binary", "entry"), "binary.entry", config.entry, error, true)) {
        return false;
    }
    config.binary_path = join(config_dir, binary);
    // Without a link address the binary is linked where it is loaded. Otherwise the two may differ
    // only in the top three bits: 0x8C010000 and 0x0C010000 agree, while 0x8C010000 and 0x8C020000
    // do not.
    if (!link) {
        config.link_address = config.load_address;
    } else if (((config.load_address ^ config.link_address) & 0x1FFFFFFFu) != 0) {
        error = "binary.load_address and binary.link_address must alias the same RAM";
        return false;
    }
    // The link address needs no test of its own, because it already matches the load address in
    // its low bits.
    if ((config.load_address & 1) || (config.entry & 1)) {
        error = "binary addresses must be even";
        return false;
    }

    if (const toml::array* relocations = root["relocations"].as_array()) {
        for (const toml::node& element : *relocations) {
            const toml::table* t = element.as_table();
            if (!t) {
                error = "relocations entries must be tables";
                return false;
            }
            // A new object for each element keeps one relocation's optional values from reaching
            // the next; the list keeps the file's order.
            Relocation r;
            if (!read_relocation(*t, config_dir, r, error)) return false;
            config.relocations.push_back(std::move(r));
        }
    }

    std::string symbols;
    if (!read_address_array(find(root, "functions", "extra"), "functions.extra", config.extra,
                            error) ||
        !read_address_array(find(root, "functions", "exclude"), "functions.exclude", config.exclude,
                            error) ||
        !read_string(find(root, "functions", "symbols"), "functions.symbols", symbols, error,
                     false)) {
        return false;
    }
    if (!symbols.empty()) config.symbols = join(config_dir, symbols);
    // Both flags are on unless the file turns them off with false or 0.
    config.pointers = read_bool(find(root, "functions", "pointers"), true);
    config.sweep = read_bool(find(root, "functions", "sweep"), true);

    // These two tables sit at the root and are optional; hooks is read only after hle succeeded,
    // so error keeps the first failure.
    return read_address_names(root.get("hle"), "hle", config.hle, error) &&
           read_address_names(root.get("hooks"), "hooks", config.hooks, error);
}

// Reads the file in full before parsing, and puts the path in front of each error so that the
// message can stand alone.
bool load_game_config(const Path& path, GameConfig& config, std::string& error) {
    std::error_code ec;
    std::FILE* in = nullptr;
    // On Linux fopen can open a directory for reading and only the read fails, so directories are
    // sorted out first. With ec, a failed status query throws nothing and leaves the verdict to
    // fopen.
    if (!std::filesystem::is_directory(path, ec)) {
#ifdef _WIN32
        in = _wfopen(path.c_str(), L"r");
#else
        in = std::fopen(path.c_str(), "r");
#endif
    }
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    // A read that fails after the open is reported as such, not parsed as an empty file.
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    // errno is saved before fclose, which may change it.
    const int read_error = std::ferror(in) ? errno : 0;
    std::fclose(in);
    if (read_error != 0) {
        error = "cannot read " + path.string() + ": " + std::strerror(read_error);
        return false;
    }
    std::string message;
    // For "games/a.toml" the parent is "games", so an image "a.chd" becomes "games/a.chd"; a bare
    // "a.toml" has an empty parent and leaves it unchanged.
    if (!parse_game_config(text, path.parent_path(), config, message)) {
        error = path.string() + ": " + message;
        return false;
    }
    return true;
}
