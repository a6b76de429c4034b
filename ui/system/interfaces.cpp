/*
 * Supplies default system and file services on top of the C library and holds the pointers to the
 * ones the program installs. log and read_file_bytes go through system_interface and
 * file_interface, which choose between the two at each call, so a newly installed interface takes
 * effect at once. Installed objects are not owned and must live as long as they are in use.
 */
#include "ui/system/interfaces.h"

#include <chrono>
#include <cstdio>

namespace lanterix::ui {

// The start is fixed by the first call and shared by all instances, so that call returns about
// zero. The steady clock is unaffected by changes to the system time.
double SystemInterface::elapsed_time() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool SystemInterface::log_message(LogType, const std::string& message) {
    std::fprintf(stderr, "ui: %s\n", message.c_str());
    return true;
}

void SystemInterface::set_mouse_cursor(const std::string&) {}
// The text stays in this object and does not reach the platform's clipboard.
void SystemInterface::set_clipboard_text(const std::string& text) {
    clipboard_ = text;
}
void SystemInterface::get_clipboard_text(std::string& text) {
    text = clipboard_;
}
void SystemInterface::activate_keyboard(Vector2f, float) {}
void SystemInterface::deactivate_keyboard() {}

// The handle is the FILE pointer as an integer. close ignores 0, but read, seek and tell pass the
// handle straight on and need an open file.
FileInterface::FileHandle FileInterface::open(const std::string& path) {
    return reinterpret_cast<FileHandle>(std::fopen(path.c_str(), "rb"));
}

void FileInterface::close(FileHandle file) {
    if (file) std::fclose(reinterpret_cast<std::FILE*>(file));
}

size_t FileInterface::read(void* buffer, size_t size, FileHandle file) {
    return std::fread(buffer, 1, size, reinterpret_cast<std::FILE*>(file));
}

bool FileInterface::seek(FileHandle file, long offset, int origin) {
    return std::fseek(reinterpret_cast<std::FILE*>(file), offset, origin) == 0;
}

size_t FileInterface::tell(FileHandle file) {
    long at = std::ftell(reinterpret_cast<std::FILE*>(file));
    return at < 0 ? 0 : size_t(at);
}

// Puts the read position back, so it can be called in the middle of reading.
size_t FileInterface::length(FileHandle file) {
    size_t here = tell(file);
    seek(file, 0, SEEK_END);
    size_t size = tell(file);
    seek(file, long(here), SEEK_SET);
    return size;
}

bool FileInterface::load_file(const std::string& path, std::string& out) {
    FileHandle file = open(path);
    if (!file) return false;
    out.resize(length(file));
    // The buffer is cut to the bytes really read, so a short read still returns true with less
    // content.
    size_t got = out.empty() ? 0 : read(out.data(), out.size(), file);
    out.resize(got);
    close(file);
    return true;
}

bool read_file_bytes(const std::string& path, std::vector<uint8_t>& out) {
    FileInterface& files = file_interface();
    FileInterface::FileHandle file = files.open(path);
    if (!file) return false;
    files.seek(file, 0, SEEK_END);
    size_t size = files.tell(file);
    files.seek(file, 0, SEEK_SET);
    out.resize(size);
    out.resize(size ? files.read(out.data(), size, file) : 0);
    files.close(file);
    return true;
}

namespace {

// Built on first use, so logging also works during static initialisation.
SystemInterface& default_system() {
    static SystemInterface system;
    return system;
}

FileInterface& default_files() {
    static FileInterface files;
    return files;
}

SystemInterface* installed_system = nullptr;
FileInterface* installed_files = nullptr;

}  // namespace

// Passing null brings the default back.
void set_system_interface(SystemInterface* system) {
    installed_system = system;
}
SystemInterface& system_interface() {
    return installed_system ? *installed_system : default_system();
}
void set_file_interface(FileInterface* files) {
    installed_files = files;
}
FileInterface& file_interface() {
    return installed_files ? *installed_files : default_files();
}

void log(LogType type, const std::string& message) {
    system_interface().log_message(type, message);
}

}  // namespace lanterix::ui
