#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A stretch of the boot image that differs in RAM, as image offsets, last inclusive.
struct ChangedRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// Where the bytes of RAM at a call target occur in the boot image.
struct ImageMatch {
    std::size_t offset = 0;  // in the image
    std::size_t length = 0;
};

// A difference at most 8 bytes past the last one joins its range (offsets 100 and 108 share
// one, 100 and 109 do not); ram is the 16 MB main RAM and the image is compared where the link
// address puts it, up to the end of RAM.
std::vector<ChangedRange> changed_ranges(std::span<const std::uint8_t> image,
                                         const std::uint8_t* ram, std::uint32_t link_address);

// The longest run of image bytes, at an even offset and at least 32 bytes long, that equals
// RAM from the target on; none for targets outside RAM, less than 32 bytes before its end,
// or with an image shorter than 32 bytes.
std::optional<ImageMatch> find_image_match(std::span<const std::uint8_t> image,
                                           const std::uint8_t* ram, std::uint32_t target);
