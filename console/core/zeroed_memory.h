#pragma once

#include <cstddef>
#include <cstdint>

namespace korvid::mem {

// A block of memory that the system hands out zeroed (anonymous pages), so that nobody has to
// write zeros over it: pages cost nothing until first touched. Allocation failure throws
// std::bad_alloc.
class ZeroedMemory {
public:
    explicit ZeroedMemory(std::size_t bytes);
    ~ZeroedMemory();
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    std::uint8_t* data() const { return data_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace korvid::mem
