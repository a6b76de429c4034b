#pragma once

// The interface library's file access for UTF-8 paths: on Windows they are opened through
// their UTF-16 form, elsewhere as they are.

#include "ui/system/interfaces.h"

namespace lanterix::frontend {

class Utf8FileInterface : public ui::FileInterface {
public:
    // Null (0) when the file cannot be opened for reading.
    FileHandle open(const std::string& path) override;
    void close(FileHandle file) override;
    size_t read(void* buffer, size_t size, FileHandle file) override;
    bool seek(FileHandle file, long offset, int origin) override;
    size_t tell(FileHandle file) override;
};

}  // namespace lanterix::frontend
