#pragma once

// The program's thin layer over SDL2. Everything else reaches SDL through these functions and
// the event record of events.h; SDL's own types appear only as opaque handles. Functions that
// return int follow SDL's convention: 0 on success, a negative value on failure with the reason
// in error().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Cursor;
struct SDL_RWops;

namespace korvid::sdl {

using Window = ::SDL_Window;
using Renderer = ::SDL_Renderer;
using Texture = ::SDL_Texture;
using Surface = ::SDL_Surface;
using Cursor = ::SDL_Cursor;
using Stream = ::SDL_RWops;

// Subsystems, combinable.
enum InitFlags : uint32_t {
    init_video = 1u << 0,
    init_gamepad = 1u << 1,
    init_audio = 1u << 2,
    init_events = 1u << 3,
};

int init(uint32_t flags);
// Video for a window that is shown: only drivers of a real window system are tried (not the
// offscreen or dummy ones), unless SDL_VIDEODRIVER names a driver itself.
int init_window_video();
int init_subsystem(uint32_t flags);
void quit_subsystem(uint32_t flags);
// Which of the given subsystems are running.
uint32_t was_init(uint32_t flags);
void quit();

std::string error();
void set_error(const std::string& text);
void clear_error();

// Sets an SDL hint before the object it configures is created; false when SDL refused it.
bool set_hint(const char* name, const char* value);

// ---- Windows

enum WindowFlags : uint32_t {
    window_hidden = 1u << 0,
    window_resizable = 1u << 1,
    window_high_pixel_density = 1u << 2,
    window_vulkan = 1u << 3,
};

Window* create_window(const std::string& title, int width, int height, uint32_t flags);
void destroy_window(Window* window);
// The ids of the windows create_window made and destroy_window has not destroyed, oldest first
// (SDL2 cannot list its windows). Safe on any thread.
std::vector<uint32_t> opened_window_ids();
uint32_t window_id(Window* window);
Window* window_from_id(uint32_t id);
// The window that has keyboard focus, or null.
Window* keyboard_focus_window();
void window_size(Window* window, int& width, int& height);
void window_size_in_pixels(Window* window, int& width, int& height);
// Pixels per window coordinate (1 without high pixel density).
float window_pixel_density(Window* window);
void set_window_minimum_size(Window* window, int width, int height);
// In window coordinates; the window system may answer with a resize event.
void set_window_size(Window* window, int width, int height);
std::string window_title(Window* window);
// Gives the window an icon; the surface may be freed afterwards.
void set_window_icon(Window* window, Surface* icon);
// The window has keyboard focus.
bool window_has_input_focus(Window* window);
// Fullscreen at the desktop's resolution, or back to a window; 0 on success.
int set_window_fullscreen(Window* window, bool on);
// The whole-Hz refresh rate of the display the window is on; 0 when the display reports none
// (a virtual X server, for instance) or there is no window.
int display_refresh_hz(Window* window);
// The window's native Win32 handle; null on every other window system.
void* native_window_handle(Window* window);

// ---- Mouse

// Relative mouse mode (hidden cursor, motion without a position) for the focused window.
int set_relative_mouse_mode(bool on);

// ---- Surfaces: 8-bit RGBA images in system memory

enum class PixelOrder { rgba, bgra, other };

// A surface whose bytes are R, G, B, A in memory; null with error() set on failure.
Surface* create_rgba_surface(int width, int height);
void free_surface(Surface* surface);
int surface_width(const Surface* surface);
int surface_height(const Surface* surface);
int surface_pitch(const Surface* surface);
uint8_t* surface_pixels(Surface* surface);
PixelOrder surface_order(const Surface* surface);
// A converted copy in R, G, B, A byte order; null with error() set on failure.
Surface* convert_to_rgba(Surface* surface);

// ---- Streams over bytes in memory

Stream* stream_from_const_memory(const void* data, size_t size);
// The stream's size in bytes, negative when unknown.
int64_t stream_size(Stream* stream);
size_t stream_read(Stream* stream, void* buffer, size_t size);
int stream_close(Stream* stream);

// ---- Clipboard, cursors, text input

int set_clipboard_text(const std::string& text);
std::string clipboard_text();

enum class SystemCursor { arrow, move, pointer, resize_nwse, crosshair, text, not_allowed };
Cursor* create_system_cursor(SystemCursor which);
void free_cursor(Cursor* cursor);
void set_cursor(Cursor* cursor);
// The cursor shown now.
Cursor* current_cursor();

// The area where the caret is, so that an input method can place its window beside it.
void set_text_input_area(int x, int y, int width, int height);
void start_text_input();
void stop_text_input();

// ---- Addresses

// Opens a URL (a file:/// address opens the file browser) with the platform's handler; 0 on
// success.
int open_url(const std::string& url);

// ---- Time

uint64_t ticks_ms();
uint64_t ticks_ns();
// A monotonic clock in nanoseconds (std::chrono::steady_clock).
int64_t steady_ns();
uint64_t performance_counter();
uint64_t performance_frequency();
void delay_ms(uint32_t ms);

// ---- The main thread

// Window-state calls belong on the thread that initialised video. These run tasks there: a task
// posted from another thread waits in a queue until the main thread's event pump runs it
// (after every wait for events, also when the wait timed out).
bool is_main_thread();
void post_to_main_thread(std::function<void()> task);
// Runs the queued tasks in posting order; on the main thread only.
void run_main_thread_tasks();

// ---- Keyboard state and names

// Whether each scan code is held now, `count` entries; null before video is initialised.
const uint8_t* keyboard_state(int* count);

// Current modifier state as key_mod bits (events.h).
uint16_t mod_state();
void set_mod_state(uint16_t mods);
// SDL's name of a scan code or key code; empty when it has none.
std::string scancode_name(int32_t scancode);
std::string keycode_name(int32_t keycode);
// 0 when SDL knows no scan code of that name.
int32_t scancode_from_name(const std::string& name);
// The scan code the current keyboard layout gives a key code; 0 when none does (also before
// video is initialised, when SDL has no layout yet).
int32_t scancode_from_key(int32_t keycode);

// The per-user preference folder ending in a separator, created when missing; empty when SDL
// cannot give one. Needs no init().
std::string pref_path(const char* organisation, const char* application);

}  // namespace korvid::sdl
