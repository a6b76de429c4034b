/*
 * Obtains zero-filled pages straight from the operating system and returns them on destruction. A
 * failed request, including one for zero bytes, throws from the constructor, so the destructor
 * runs only with a valid mapping.
 */
#include "console/core/zeroed_memory.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace korvid::mem {

ZeroedMemory::ZeroedMemory(std::size_t bytes) : bytes_(bytes) {
#ifdef _WIN32
    void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) throw std::bad_alloc();
#else
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#endif
    data_ = static_cast<std::uint8_t*>(p);
}

ZeroedMemory::~ZeroedMemory() {
#ifdef _WIN32
    ::VirtualFree(data_, 0, MEM_RELEASE);
#else
    ::munmap(data_, bytes_);
#endif
}

}  // namespace korvid::mem
