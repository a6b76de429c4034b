#pragma once

// What the interface library needs of the program: a render interface that draws triangles,
// a system interface (time, log, cursor, clipboard, on-screen keyboard) and a file interface.
// The program installs its own system and file interfaces; each context draws through the
// render interface it was created with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lanterix::ui {

struct Vector2f {
    float x = 0, y = 0;
};

struct Vector2i {
    int x = 0, y = 0;
};

// A pixel rectangle; right and bottom are exclusive.
struct Rectangle {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One vertex: position in pixels, colour as premultiplied R, G, B, A bytes, texture
// coordinate.
struct Vertex {
    float x = 0, y = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float u = 0, v = 0;
};

using GeometryHandle = uintptr_t;
using TextureHandle = uintptr_t;

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    // Copies or keeps the triangles; the handle stays valid until released.
    virtual GeometryHandle compile_geometry(const Vertex* vertices, size_t vertex_count,
                                            const int* indices, size_t index_count) = 0;
    virtual void render_geometry(GeometryHandle geometry, Vector2f translation,
                                 TextureHandle texture) = 0;
    virtual void release_geometry(GeometryHandle geometry) = 0;
    // Loads an image file; 0 when it cannot, with `dimensions` left alone.
    virtual TextureHandle load_texture(Vector2i& dimensions, const std::string& source) = 0;
    // A texture from premultiplied R, G, B, A bytes, width x height x 4.
    virtual TextureHandle generate_texture(const uint8_t* bytes, Vector2i dimensions) = 0;
    virtual void release_texture(TextureHandle texture) = 0;
    virtual void enable_scissor_region(bool enable) = 0;
    virtual void set_scissor_region(Rectangle region) = 0;
};

enum class LogType { always, error, assertion, warning, info, debug };

class SystemInterface {
public:
    virtual ~SystemInterface() = default;
    // Seconds since an arbitrary start.
    virtual double elapsed_time();
    // Prints "ui: " and the message on standard error; the result is ignored.
    virtual bool log_message(LogType type, const std::string& message);
    // A cursor name from the style sheet's `cursor` property; empty for the default.
    virtual void set_mouse_cursor(const std::string& name);
    virtual void set_clipboard_text(const std::string& text);
    virtual void get_clipboard_text(std::string& text);
    virtual void activate_keyboard(Vector2f caret_position, float line_height);
    virtual void deactivate_keyboard();

private:
    std::string clipboard_;
};

class FileInterface {
public:
    using FileHandle = uintptr_t;
    virtual ~FileInterface() = default;
    // 0 when the file cannot be opened for reading.
    virtual FileHandle open(const std::string& path);
    virtual void close(FileHandle file);
    virtual size_t read(void* buffer, size_t size, FileHandle file);
    // origin: SEEK_SET, SEEK_CUR or SEEK_END.
    virtual bool seek(FileHandle file, long offset, int origin);
    virtual size_t tell(FileHandle file);
    // Measured by seeking to the end and back.
    virtual size_t length(FileHandle file);
    // The whole file; false when it cannot be opened.
    virtual bool load_file(const std::string& path, std::string& out);
};

// Reads a whole file through the installed file interface: opened, measured by seeking to the
// end, read and closed. False when it cannot be opened.
bool read_file_bytes(const std::string& path, std::vector<uint8_t>& out);

// The installed interfaces. Until the program installs its own, defaults that print to
// standard error and read files with the C library are used. Not owned.
void set_system_interface(SystemInterface* system);
SystemInterface& system_interface();
void set_file_interface(FileInterface* files);
FileInterface& file_interface();

// Logs through the installed system interface.
void log(LogType type, const std::string& message);

}  // namespace lanterix::ui
