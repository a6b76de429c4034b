/*
 * Implements the library's file access on C streams, with the FILE pointer itself serving as the
 * handle. A handle from open goes to read, seek and tell and has to be closed once; the other
 * methods accept a null handle and then do nothing or report zero or false.
 */
#include "ui/shell/utf8_file_interface.h"

#include <cstdio>
#include "ui/shell/utf8_path.h"

namespace lanterix::frontend {

namespace {

std::FILE* file_of(ui::FileInterface::FileHandle handle) {
    return reinterpret_cast<std::FILE*>(handle);
}

}  // namespace

ui::FileInterface::FileHandle Utf8FileInterface::open(const std::string& path) {
#ifdef _WIN32
    // The narrow fopen on Windows would read the path in the active code page, not as UTF-8.
    const std::wstring wide = path_of_utf8(path).wstring();
    std::FILE* file = _wfopen(wide.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    return reinterpret_cast<FileHandle>(file);
}

void Utf8FileInterface::close(FileHandle file) {
    if (file) std::fclose(file_of(file));
}

size_t Utf8FileInterface::read(void* buffer, size_t size, FileHandle file) {
    return file ? std::fread(buffer, 1, size, file_of(file)) : 0;
}

bool Utf8FileInterface::seek(FileHandle file, long offset, int origin) {
    return file && std::fseek(file_of(file), offset, origin) == 0;
}

size_t Utf8FileInterface::tell(FileHandle file) {
    if (!file) return 0;
    // ftell reports failure as -1, which would turn into a huge size if converted directly.
    const long at = std::ftell(file_of(file));
    return at < 0 ? 0 : size_t(at);
}

}  // namespace lanterix::frontend
