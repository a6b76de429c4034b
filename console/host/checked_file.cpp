/*
 * Builds a file under a temporary name and puts it in place only once it is complete. open()
 * settles the real target and creates the temporary file, the write calls fill it, and commit()
 * syncs, closes and renames it. The first failure is kept in failed_ and error_; after it the
 * write calls do nothing and commit() only cleans up. Ownership rests on two fields: fd_ is
 * non-negative while a descriptor is open, and temp_ is non-empty while a temporary file is still
 * to be renamed or removed. The os_ functions give Windows and POSIX one interface.
 */
#include "console/host/checked_file.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace korvid::host {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int os_open_exclusive(const fs::path& p) {
    // Binary mode stops newline translation, which would make the file differ from the bytes
    // counted in size_.
    return ::_wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int os_open_existing(const fs::path& p) { return ::_wopen(p.c_str(), _O_WRONLY | _O_BINARY); }
long long os_write(int fd, const void* data, std::size_t n) {
    return ::_write(fd, data, unsigned(n));
}
// Seeking moves the file position, so write_at() must call os_seek_end() before the next append.
long long os_pwrite(int fd, const void* data, std::size_t n, std::uint64_t at) {
    if (::_lseeki64(fd, (long long)at, SEEK_SET) < 0) return -1;
    return ::_write(fd, data, unsigned(n));
}
bool os_seek_end(int fd) { return ::_lseeki64(fd, 0, SEEK_END) >= 0; }
int os_sync(int fd) { return ::_commit(fd); }
int os_close(int fd) { return ::_close(fd); }
int os_pid() { return ::_getpid(); }
#else
int os_open_exclusive(const fs::path& p) {
    // O_EXCL refuses a name that already exists, even a dangling link. The umask narrows 0666.
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
int os_open_existing(const fs::path& p) { return ::open(p.c_str(), O_WRONLY | O_CLOEXEC); }
long long os_write(int fd, const void* data, std::size_t n) { return ::write(fd, data, n); }
long long os_pwrite(int fd, const void* data, std::size_t n, std::uint64_t at) {
    return ::pwrite(fd, data, n, off_t(at));
}
// pwrite leaves the file position alone, so there is nothing to restore.
bool os_seek_end(int) { return true; }
int os_sync(int fd) { return ::fsync(fd); }
int os_close(int fd) { return ::close(fd); }
int os_pid() { return int(::getpid()); }
#endif

// The file a write must replace: a symbolic link keeps pointing at the file it names.
fs::path resolve_target(const fs::path& target) {
    std::error_code ec;
    // symlink_status looks at the link itself; status would follow it and not report a link.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) return resolved;
    }
    return target;
}

// The process id separates running programs and the atomic counter separates calls within one, as
// in "save.bin.tmp.4711.0". The name stays in the target's directory, so the rename does not cross
// file systems.
fs::path unique_temp(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = target;
    temp += ".tmp." + std::to_string(os_pid()) + "." + std::to_string(counter.fetch_add(1));
    return temp;
}

}  // namespace

CheckedFile::~CheckedFile() { discard(); }

// Keeps the first error, since later ones are often only its consequences. Returns false so that
// callers can return its result directly.
bool CheckedFile::fail(const std::string& what, const fs::path& file, int err) {
    if (!failed_) {
        failed_ = true;
        error_ = what + " " + file.string() + ": " + std::strerror(err);
    }
    return false;
}

bool CheckedFile::open(const fs::path& requested, TempName naming) {
    // An object can be reused: an unfinished earlier file is dropped first.
    discard();
    failed_ = false;
    error_.clear();
    size_ = 0;
    target_ = resolve_target(requested);

    std::error_code ec;
    const fs::file_status st = fs::status(target_, ec);
    replacing_ = !ec && fs::exists(st);
    in_place_ = false;
    if (replacing_) {
        if (fs::is_directory(st)) return fail("cannot write", target_, EISDIR);
        // A device, a pipe or a socket is written where it is: a file renamed over it would
        // take the device's place (/dev/null for everyone, when the program runs as root).
        if (!fs::is_regular_file(st)) {
            fd_ = os_open_existing(target_);
            if (fd_ < 0) return fail("cannot write", target_, errno);
            // temp_ stays empty here, so discard() only closes the descriptor and commit() skips
            // the rename.
            in_place_ = true;
            return true;
        }
        // commit() gives these bits to the temporary file: a 0640 target stays 0640 even if the
        // umask made the new file 0644.
        mode_ = unsigned(st.permissions()) & 0777;
#ifndef _WIN32
        // A file its owner cannot write stays as it is, as it would for a write in place.
        if (::access(target_.c_str(), W_OK) != 0) return fail("cannot write", target_, errno);
#endif
    }

    if (naming == TempName::unique) {
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            temp_ = unique_temp(target_);
            fd_ = os_open_exclusive(temp_);
            // Only a name collision is worth another attempt; other errors would repeat.
            if (fd_ < 0 && errno != EEXIST) break;
        }
    } else {
        temp_ = target_;
        temp_ += ".tmp";
        fd_ = os_open_exclusive(temp_);
        if (fd_ < 0 && errno == EEXIST) {
            // A temporary file left by an earlier failed write; a link is removed, not followed.
            const fs::file_status left = fs::symlink_status(temp_, ec);
            if (!ec && (fs::is_regular_file(left) || fs::is_symlink(left)) &&
                fs::remove(temp_, ec) && !ec)
                fd_ = os_open_exclusive(temp_);
            else
                errno = EEXIST;
        }
    }
    if (fd_ < 0) {
        const int err = errno;
        const fs::path shown = temp_;
        // This name was not created here, so discard() must not find it and delete another owner's
        // file.
        temp_.clear();
        return fail("cannot create", shown, err);
    }
    return true;
}

bool CheckedFile::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const long long n = os_write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a full disk; otherwise the loop would never end.
        if (n <= 0) return fail("cannot write", target_, n < 0 ? errno : ENOSPC);
        // A short write goes on from where it stopped: if 4096 of 10000 bytes are taken, the next
        // call offers the other 5904.
        done += std::size_t(n);
    }
    size_ += size;
    return true;
}

bool CheckedFile::print(const char* format, ...) {
    if (fd_ < 0 || failed_) return false;
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    bool ok;
    if (n < 0) {
        ok = fail("cannot format output for", target_, EINVAL);
    } else if (std::size_t(n) < sizeof small) {
        ok = write(small, std::size_t(n));
    } else {
        std::vector<char> big(std::size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        ok = write(big.data(), std::size_t(n));
    }
    va_end(again);
    return ok;
}

bool CheckedFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const long long n = os_pwrite(fd_, bytes + done, size - done, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write", target_, n < 0 ? errno : ENOSPC);
        done += std::size_t(n);
    }
    if (!os_seek_end(fd_)) return fail("cannot write", target_, errno);
    // Patching 16 bytes at offset 0 of a 1000-byte file leaves the size at 1000; only a write past
    // the end raises it.
    if (offset + size > size_) size_ = offset + size;
    return true;
}

// The sync comes before the rename, so that the target's name does not come to stand for data that
// has not reached the disk.
bool CheckedFile::commit() {
    if (fd_ < 0) {
        if (!failed_) fail("cannot write", target_, EBADF);
        return false;
    }
    // Devices and pipes have nothing to sync (and refuse it).
    if (!failed_ && !in_place_ && os_sync(fd_) != 0) fail("cannot write", target_, errno);
    const int fd = fd_;
    // Cleared before the close, so that discard() cannot close the same descriptor again, even if
    // this close fails.
    fd_ = -1;
    // Closing can report a write error that was delayed until now, so its result counts too.
    if (os_close(fd) != 0) fail("cannot write", target_, errno);
    if (in_place_) return !failed_;
    std::error_code ec;
    if (failed_) {
        fs::remove(temp_, ec);
        temp_.clear();
        return false;
    }
    if (replacing_) fs::permissions(temp_, fs::perms(mode_), ec);
    fs::rename(temp_, target_, ec);
    if (ec) {
        // Set directly because the reason comes from an error_code, while fail() takes an errno
        // value.
        failed_ = true;
        error_ = "cannot write " + target_.string() + ": " + ec.message();
        std::error_code ignored;
        fs::remove(temp_, ignored);
        temp_.clear();
        return false;
    }
    // The temporary name is gone after the rename, and the destructor must not try to remove it.
    temp_.clear();
    return true;
}

// Can be called repeatedly, and leaves failed_ and error_ alone so that the message can still be
// read. Bytes already written in place to a device or pipe stay written.
void CheckedFile::discard() {
    if (fd_ >= 0) {
        os_close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
        temp_.clear();
    }
}

bool write_file_checked(const fs::path& target, const void* data, std::size_t size,
                        std::string& error, TempName naming) {
    CheckedFile file;
    // If a step fails, the ones after it are skipped, and the destructor removes any temporary
    // file left behind.
    if (file.open(target, naming) && file.write(data, size) && file.commit()) return true;
    error = file.error();
    return false;
}

}  // namespace korvid::host
