/*
 * Covers the rest of SDL that the program uses: startup, windows, surfaces, streams, clipboard,
 * cursors, clocks and keyboard state. Most functions forward one call, translating flags and
 * turning null strings into empty ones. Three pieces of state are shared across threads: the id of
 * the thread that started video, a queue of tasks for that thread, and the list of open window
 * ids. Other threads hand work over with post_to_main_thread(), and it runs when
 * run_main_thread_tasks() is called.
 */
#include "window/sdl/sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace korvid::sdl {

namespace {

// The thread that initialised video; window-state calls belong there.
std::atomic<std::thread::id> g_main_thread{};

// Work waiting for the main thread, in posting order; the mutex guards the vector, not the running
// of the tasks.
struct MainThreadTasks {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
};

MainThreadTasks& main_thread_tasks() {
    // Built on first use, so a task can be posted before this file's other globals are set up.
    static MainThreadTasks queue;
    return queue;
}

void note_video_thread(uint32_t flags) {
    // Stored before SDL is called and whether or not that call succeeds. Starting video again from
    // another thread moves the main thread to that one.
    if (flags & init_video) g_main_thread.store(std::this_thread::get_id());
}

Uint32 to_sdl_init(uint32_t flags) {
    Uint32 out = 0;
    if (flags & init_video) out |= SDL_INIT_VIDEO;
    if (flags & init_gamepad) out |= SDL_INIT_GAMECONTROLLER;
    if (flags & init_audio) out |= SDL_INIT_AUDIO;
    if (flags & init_events) out |= SDL_INIT_EVENTS;
    return out;
}

}  // namespace

int init(uint32_t flags) {
    note_video_thread(flags);
    return SDL_Init(to_sdl_init(flags));
}

int init_window_video() {
    // A driver chosen in the environment is left alone, so a run without a display can still ask
    // for one of the drivers filtered out below.
    if (!SDL_getenv("SDL_VIDEODRIVER")) {
        std::string drivers;
        const bool wayland = SDL_getenv("WAYLAND_DISPLAY") != nullptr;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const std::string name = SDL_GetVideoDriver(i);
            // These drivers start without showing a window, so SDL could settle on one and appear
            // to succeed. Leaving them out makes init fail instead when no real display works.
            if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
            // Without a compositor's socket the client library only complains on stderr.
            if (name == "wayland" && !wayland) continue;
            // SDL tries the comma-separated names in order. With wayland, x11, offscreen and dummy
            // built in and WAYLAND_DISPLAY unset, the list is just "x11".
            if (!drivers.empty()) drivers += ',';
            drivers += name;
        }
        // The hint has to be set before video starts, since that is when SDL reads it.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    return init(init_video);
}

int init_subsystem(uint32_t flags) {
    note_video_thread(flags);
    return SDL_InitSubSystem(to_sdl_init(flags));
}
void quit_subsystem(uint32_t flags) {
    SDL_QuitSubSystem(to_sdl_init(flags));
}

uint32_t was_init(uint32_t flags) {
    Uint32 running = SDL_WasInit(to_sdl_init(flags));
    uint32_t out = 0;
    if (running & SDL_INIT_VIDEO) out |= init_video;
    if (running & SDL_INIT_GAMECONTROLLER) out |= init_gamepad;
    if (running & SDL_INIT_AUDIO) out |= init_audio;
    if (running & SDL_INIT_EVENTS) out |= init_events;
    // SDL_WasInit(0) reports all running subsystems, so the mask makes an empty request return 0.
    return out & flags;
}

void quit() {
    SDL_Quit();
}

std::string error() {
    return SDL_GetError();
}
void set_error(const std::string& text) {
    // Passing the text as an argument keeps a percent sign in it from being read as a format.
    SDL_SetError("%s", text.c_str());
}
void clear_error() {
    SDL_ClearError();
}

bool set_hint(const char* name, const char* value) {
    return SDL_SetHint(name, value) == SDL_TRUE;
}

namespace {

std::mutex& windows_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<uint32_t>& windows_opened() {
    static std::vector<uint32_t> ids;
    return ids;
}

}  // namespace

std::vector<uint32_t> opened_window_ids() {
    std::lock_guard<std::mutex> lock(windows_mutex());
    // The copy is made under the lock and can be walked freely, but a window may close meanwhile;
    // window_from_id() then returns null for its id.
    return windows_opened();
}

Window* create_window(const std::string& title, int width, int height, uint32_t flags) {
    Uint32 sdl_flags = 0;
    sdl_flags |= (flags & window_hidden) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (flags & window_resizable) sdl_flags |= SDL_WINDOW_RESIZABLE;
    if (flags & window_high_pixel_density) sdl_flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (flags & window_vulkan) sdl_flags |= SDL_WINDOW_VULKAN;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, width, height, sdl_flags);
    // A failed creation leaves the list untouched and returns null, with the reason in error().
    if (window) {
        std::lock_guard<std::mutex> lock(windows_mutex());
        windows_opened().push_back(SDL_GetWindowID(window));
    }
    return window;
}

void destroy_window(Window* window) {
    if (!window) return;
    {
        // The id must be read while the window still exists, so it leaves the list before the
        // destruction. The inner scope releases the mutex before SDL tears the window down.
        std::lock_guard<std::mutex> lock(windows_mutex());
        auto& ids = windows_opened();
        ids.erase(std::remove(ids.begin(), ids.end(), SDL_GetWindowID(window)), ids.end());
    }
    SDL_DestroyWindow(window);
}

uint32_t window_id(Window* window) {
    return window ? SDL_GetWindowID(window) : 0;
}
Window* window_from_id(uint32_t id) {
    return SDL_GetWindowFromID(id);
}
Window* keyboard_focus_window() {
    return SDL_GetKeyboardFocus();
}

void window_size(Window* window, int& width, int& height) {
    width = height = 0;
    if (window) SDL_GetWindowSize(window, &width, &height);
}

void window_size_in_pixels(Window* window, int& width, int& height) {
    width = height = 0;
    if (window) SDL_GetWindowSizeInPixels(window, &width, &height);
}

float window_pixel_density(Window* window) {
    int w = 0, h = 0, pw = 0, ph = 0;
    window_size(window, w, h);
    window_size_in_pixels(window, pw, ph);
    // Pixels per window unit: 1600 pixels over a width of 800 gives 2. A null window or a zero
    // width gives 1, so callers can multiply or divide by the result.
    return w > 0 && pw > 0 ? float(pw) / float(w) : 1.0f;
}

void set_window_minimum_size(Window* window, int width, int height) {
    if (window) SDL_SetWindowMinimumSize(window, width, height);
}

void set_window_size(Window* window, int width, int height) {
    if (window) SDL_SetWindowSize(window, width, height);
}

std::string window_title(Window* window) {
    const char* title = window ? SDL_GetWindowTitle(window) : nullptr;
    return title ? title : "";
}

void set_window_icon(Window* window, Surface* icon) {
    if (window && icon) SDL_SetWindowIcon(window, icon);
}

bool window_has_input_focus(Window* window) {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int set_window_fullscreen(Window* window, bool on) {
    if (!window) return -1;
    // The desktop kind of fullscreen covers the screen at its current mode instead of switching
    // the display's resolution.
    return SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Returns 0 for an unknown rate, whether there is no window, a query failed or SDL itself reports
// the rate as unspecified; check for it before dividing.
int display_refresh_hz(Window* window) {
    if (!window) return 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0) return 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void* native_window_handle(Window* window) {
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
    SDL_SysWMinfo info;
    // SDL checks this version to know the struct's layout, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WINDOWS)
        return info.info.win.window;
#else
    (void)window;
#endif
    return nullptr;
}

int set_relative_mouse_mode(bool on) {
    return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

Surface* create_rgba_surface(int width, int height) {
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
}

void free_surface(Surface* surface) {
    if (surface) SDL_FreeSurface(surface);
}

// This and the next three accessors read the surface directly and need a non-null pointer.
int surface_width(const Surface* surface) {
    return surface->w;
}
int surface_height(const Surface* surface) {
    return surface->h;
}
// Bytes from one row to the next, which can exceed width x 4 because of padding; step through rows
// with this value.
int surface_pitch(const Surface* surface) {
    return surface->pitch;
}
uint8_t* surface_pixels(Surface* surface) {
    return static_cast<uint8_t*>(surface->pixels);
}

PixelOrder surface_order(const Surface* surface) {
    Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGBA32) return PixelOrder::rgba;
    if (format == SDL_PIXELFORMAT_BGRA32) return PixelOrder::bgra;
    return PixelOrder::other;
}

Surface* convert_to_rgba(Surface* surface) {
    // The result is a new surface to be freed separately; the source stays with the caller.
    return SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
}

Stream* stream_from_const_memory(const void* data, size_t size) {
    // SDL reads the caller's memory in place, so it must outlive the stream. The size has to fit
    // in an int, and SDL returns null for a size of 0.
    return SDL_RWFromConstMem(data, static_cast<int>(size));
}

int64_t stream_size(Stream* stream) {
    return SDL_RWsize(stream);
}

size_t stream_read(Stream* stream, void* buffer, size_t size) {
    // With an element size of 1 the result counts bytes; 0 means the end of the stream or an
    // error.
    return SDL_RWread(stream, buffer, 1, size);
}

int stream_close(Stream* stream) {
    return SDL_RWclose(stream);
}

int open_url(const std::string& url) {
    return SDL_OpenURL(url.c_str());
}

int set_clipboard_text(const std::string& text) {
    return SDL_SetClipboardText(text.c_str());
}

std::string clipboard_text() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL allocated the text, so SDL's own free must release it, after the copy is made.
    SDL_free(text);
    return out;
}

Cursor* create_system_cursor(SystemCursor which) {
    // The arrow also covers a value that matches none of the cases.
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (which) {
        case SystemCursor::arrow:
            id = SDL_SYSTEM_CURSOR_ARROW;
            break;
        case SystemCursor::move:
            id = SDL_SYSTEM_CURSOR_SIZEALL;
            break;
        case SystemCursor::pointer:
            id = SDL_SYSTEM_CURSOR_HAND;
            break;
        case SystemCursor::resize_nwse:
            id = SDL_SYSTEM_CURSOR_SIZENWSE;
            break;
        case SystemCursor::crosshair:
            id = SDL_SYSTEM_CURSOR_CROSSHAIR;
            break;
        case SystemCursor::text:
            id = SDL_SYSTEM_CURSOR_IBEAM;
            break;
        case SystemCursor::not_allowed:
            id = SDL_SYSTEM_CURSOR_NO;
            break;
    }
    return SDL_CreateSystemCursor(id);
}

void free_cursor(Cursor* cursor) {
    if (cursor) SDL_FreeCursor(cursor);
}

void set_cursor(Cursor* cursor) {
    SDL_SetCursor(cursor);
}
Cursor* current_cursor() {
    return SDL_GetCursor();
}

void set_text_input_area(int x, int y, int width, int height) {
    SDL_Rect rect{x, y, width, height};
    SDL_SetTextInputRect(&rect);
}

void start_text_input() {
    SDL_StartTextInput();
}
void stop_text_input() {
    SDL_StopTextInput();
}

uint64_t ticks_ms() {
    return SDL_GetTicks64();
}

uint64_t ticks_ns() {
    // The first call fixes the zero point, so times count from then and not from program start.
    static const uint64_t start = SDL_GetPerformanceCounter();
    static const uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t elapsed = SDL_GetPerformanceCounter() - start;
    // Whole seconds and the remainder are scaled apart to keep the product within 64 bits. At 10
    // MHz, 25,000,000 ticks give 2 seconds plus 5,000,000 x 1000000000 / 10,000,000, so
    // 2,500,000,000 ns; multiplying all ticks at once would overflow after about half an hour.
    return elapsed / frequency * 1000000000ull + elapsed % frequency * 1000000000ull / frequency;
}

int64_t steady_ns() {
    // Counts from the steady clock's own epoch, so its values cannot be compared with those of
    // ticks_ns().
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint64_t performance_counter() {
    return SDL_GetPerformanceCounter();
}
uint64_t performance_frequency() {
    return SDL_GetPerformanceFrequency();
}
void delay_ms(uint32_t ms) {
    SDL_Delay(ms);
}

bool is_main_thread() {
    const std::thread::id main = g_main_thread.load();
    // Until a thread has started video the stored id is empty, and every thread counts as the main
    // one.
    return main == std::thread::id{} || main == std::this_thread::get_id();
}

// Only stores the task: nothing wakes the main thread, so it waits for the next
// run_main_thread_tasks().
void post_to_main_thread(std::function<void()> task) {
    MainThreadTasks& queue = main_thread_tasks();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.tasks.push_back(std::move(task));
}

void run_main_thread_tasks() {
    MainThreadTasks& queue = main_thread_tasks();
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // Taking the whole batch lets tasks run without the lock, so one of them can post another
        // without deadlock. The new task runs in the next call, which also keeps this loop finite.
        tasks.swap(queue.tasks);
    }
    for (std::function<void()>& task : tasks) task();
}

const uint8_t* keyboard_state(int* count) {
    int n = 0;
    // The array belongs to SDL, is indexed by scan code and changes as events are pumped, so do
    // not free it or treat it as a snapshot.
    const Uint8* state = SDL_GetKeyboardState(&n);
    if (count) *count = state ? n : 0;
    return state;
}

uint16_t mod_state() {
    return static_cast<uint16_t>(SDL_GetModState());
}
void set_mod_state(uint16_t mods) {
    SDL_SetModState(static_cast<SDL_Keymod>(mods));
}

std::string scancode_name(int32_t scancode) {
    // Scan code 0 is SDL's unknown key; it and numbers outside SDL's table give an empty name.
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return {};
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

std::string keycode_name(int32_t keycode) {
    return SDL_GetKeyName(keycode);
}

int32_t scancode_from_key(int32_t keycode) {
    return static_cast<int32_t>(SDL_GetScancodeFromKey(keycode));
}

int32_t scancode_from_name(const std::string& name) {
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    return code == SDL_SCANCODE_UNKNOWN ? 0 : static_cast<int32_t>(code);
}

std::string pref_path(const char* organisation, const char* application) {
    // SDL creates the folder if needed and returns its path with a trailing separator, so a file
    // name can be appended directly.
    char* folder = SDL_GetPrefPath(organisation, application);
    if (!folder) return {};
    std::string out = folder;
    SDL_free(folder);
    return out;
}

}  // namespace korvid::sdl
