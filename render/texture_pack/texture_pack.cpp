/*
 * Finds replacement images by texture key, decodes them on first use, and writes textures out as
 * PNG files. scan fills pack_files, and load_replacement looks there before it touches image_cache
 * or the disk, so a texture the pack lacks costs one lookup. Decoded images stay cached while they
 * fit cache_budget; one that does not fit goes into the single spill slot and is decoded again on
 * its next request. The dump half works only after open has set dump_dir, and dumped_keys keeps it
 * from writing a key twice.
 */
#include <chrono>
#include <cstdio>
#include <system_error>

#include "console/host/printable_text.h"
#include "render/texture_pack/texture_pack.h"

namespace korvid::render {

namespace fs = std::filesystem;

namespace {

double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool TexturePack::scan(const fs::path& dir, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        set_error(error, "not a directory: " + dir.string());
        return false;
    }
    auto walk_failed = [&](const std::error_code& why) {
        set_error(error, "cannot read " + dir.string() + ": " + why.message());
        return false;
    };
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return walk_failed(ec);

    std::size_t duplicates = 0;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return walk_failed(ec);
        // A separate error code, so that one entry whose status cannot be read is passed over
        // without ending the walk.
        std::error_code status_ec;
        if (!it->is_regular_file(status_ec)) continue;
        std::uint64_t key = 0;
        if (!parse_pack_file_name(it->path().filename().string(), key)) continue;
        if (!pack_files.emplace(key, it->path()).second) ++duplicates;
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop normally;
    // the error is caught here.
    if (ec) return walk_failed(ec);
    if (duplicates) {
        std::fprintf(stderr, "texture pack: %zu files repeat a hash already in the pack; ignored\n",
                     duplicates);
    }
    return true;
}

const PngImage* TexturePack::load_replacement(const TextureInfo& info, std::uint64_t key) {
    const auto file = pack_files.find(key);
    if (file == pack_files.end()) return nullptr;
    if (const auto cached = image_cache.find(key); cached != image_cache.end()) {
        // Failures are cached too, so a bad file is opened and reported once, not at every request
        // for its texture.
        return cached->second->failed ? nullptr : &cached->second->image;
    }

    const auto start = std::chrono::steady_clock::now();
    auto entry = std::make_unique<CachedImage>();
    const std::string shown = host::printable_text(file->second.string());
    // Moves `entry` into the cache, so callers must return at once and not touch it again.
    auto give_up = [&] {
        ++failed;
        entry->failed = true;
        entry->image = PngImage{};
        image_cache.emplace(key, std::move(entry));
        load_ms += elapsed_ms(start);
        return nullptr;
    };
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A size that cannot be read is no failure yet: the full read below then decides and supplies
    // the message.
    if (png_read_size(file->second, width, height) &&
        std::uint64_t(width) * height > max_replacement_pixels) {
        std::fprintf(stderr,
                     "texture pack: %s is %ux%u, more pixels than a replacement may have "
                     "(4096x4096); skipped\n",
                     shown.c_str(), width, height);
        return give_up();
    }
    std::string message;
    if (!png_read_rgba(file->second, entry->image, &message)) {
        std::fprintf(stderr, "texture pack: %s: %s\n", shown.c_str(), message.c_str());
        return give_up();
    }
    load_ms += elapsed_ms(start);

    const PngImage& image = entry->image;
    // Cross-multiplying compares the proportions without rounding: 512x256 for a 128x64 texture
    // gives 512 * 64 = 256 * 128, so no warning.
    if (std::uint64_t(image.width) * info.height != std::uint64_t(image.height) * info.width) {
        std::fprintf(stderr,
                     "texture pack: %s is %ux%u, the original is %ux%u; it will be stretched\n",
                     host::printable_text(file->second.filename().string()).c_str(), image.width,
                     image.height, info.width, info.height);
    }
    // Four bytes per pixel: a 1024x1024 image takes 4 MiB, so the default budget holds 256 of
    // them.
    const std::uint64_t bytes = std::uint64_t(image.width) * image.height * 4;
    if (cached_bytes + bytes <= cache_budget) {
        cached_bytes += bytes;
        // Taken before the move. The image sits in its own heap object, so the pointer stays good
        // when the map takes ownership and when it later rehashes.
        const PngImage* kept = &entry->image;
        image_cache.emplace(key, std::move(entry));
        return kept;
    }
    spill = std::move(entry->image);
    return &spill;
}

bool TexturePack::open(const fs::path& dir, std::string* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The folder's presence decides, not the result of creating it, since an existing folder is no
    // error.
    if (!fs::is_directory(dir, ec)) {
        set_error(error, "cannot create " + dir.string());
        return false;
    }
    dump_dir = dir;
    fs::directory_iterator it(dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::uint64_t key = 0;
        if (parse_pack_file_name(it->path().filename().string(), key)) dumped_keys.insert(key);
    }
    return true;
}

void TexturePack::write(const TextureInfo& info, std::uint64_t key,
                        const std::vector<std::uint32_t>& pixels) {
    if (dump_dir.empty()) return;
    // The key is noted before the write, so a file that cannot be written is not tried again for
    // each use of the texture.
    if (!dumped_keys.insert(key).second) return;
    if (pixels.size() < std::uint64_t(info.width) * info.height) return;

    const auto start = std::chrono::steady_clock::now();
    const fs::path path = dump_dir / dump_file_name(info, key);
    if (png_write_rgba(path, pixels.data(), info.width, info.height)) {
        ++dumped;
    } else {
        std::fprintf(stderr, "texture dump: cannot write %s\n",
                     host::printable_text(path.string()).c_str());
    }
    dump_ms += elapsed_ms(start);
}

}  // namespace korvid::render
