#pragma once

#include <cstddef>
#include <string>

#include "console/host/checked_file.h"

// An output file the program fills piece by piece, during the run or after it. The pieces gather
// in a buffer that goes to the checked writer in large writes, and the file takes its name only
// when commit() succeeds: a write that fails never leaves a fragment under the name, nor replaces
// the file that was there.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with error() set when the temporary file cannot be created.
    bool open(const std::string& path);
    bool is_open() const { return file_.is_open(); }

    void write(const void* data, std::size_t size);
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writes what is left, syncs and renames into place; true only when every write succeeded.
    bool commit();
    // Drops everything written; the file under the name stays as it was.
    void discard();

    const std::string& path() const { return path_; }
    // "cannot write <file>: <reason>" (or "cannot create ...") after a failure.
    const std::string& error() const { return file_.error(); }

private:
    void flush();

    korvid::host::CheckedFile file_;
    std::string buffer_;
    std::string path_;
};

// Writes a whole file through the checked writer; on failure prints one line on standard error
// naming the file and the reason. True when the file was written.
bool write_output_file(const std::string& path, const void* data, std::size_t size);
