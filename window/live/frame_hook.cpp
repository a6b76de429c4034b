// The windowed run's vertical-blank hook: present the frame, hold the guest while the bindings
// screen is open or an extension wants a pause, pace the guest to real time (its own 200 MHz
// clock, or the display's refresh with display sync), read the controllers as late as possible,
// and keep the statistics that the reports print after the run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/core/system.h"
#include "console/host/extension.h"
#include "console/host/stop_run.h"
#include "guest/runtime/host_fpu.h"
#include "window/dxgi/dxgi_presenter.h"
#include "window/live/live.h"

namespace {

// Bounds memory on long runs: at 60 frames a second a list is full after about nine hours, and
// later samples are dropped.
constexpr std::size_t max_samples = 2'000'000;
constexpr std::size_t max_late_frames = 64;
constexpr double cycles_per_second = 200'000'000.0;
constexpr std::int64_t catch_up_limit_ns = 50'000'000;
constexpr const char* window_closed = "the window was closed";

std::int64_t now_ns() {
    return korvid::sdl::steady_ns();
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Plain millisecond sleeps, a fraction counting as a whole millisecond, until the deadline.
void sleep_until_ms(std::int64_t deadline) {
    for (std::int64_t left = deadline - now_ns(); left > 0; left = deadline - now_ns()) {
        // With 1,200,000 ns left this sleeps 2 ms. One sleep is capped at a day; the loop reads
        // the clock again and sleeps on if time is left.
        const std::int64_t ms = std::min<std::int64_t>((left + 999'999) / 1'000'000, 86'400'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void push_sample(std::vector<float>& samples, double value) {
    if (samples.size() < max_samples) samples.push_back(float(value));
}

// Reads the environment once, at the first call. A value starting with 0 turns phase locking off;
// unset or empty leaves it on.
bool phase_lock_allowed() {
    static const bool allowed = [] {
        const char* v = std::getenv("KORVID_PHASE_LOCK");
        return !(v && v[0] == '0');
    }();
    return allowed;
}

std::int64_t nearest(double value) {
    return std::int64_t(std::llround(value));
}

bool any_extension_wants_pause() {
    for (korvid::host::Extension* e : korvid::host::extensions())
        if (e->wants_pause()) return true;
    return false;
}

}  // namespace

// Takes a time on the now_ns clock and returns at once if it has passed. With KORVID_SPIN_MS above
// 0, read at the first call, it sleeps to that many milliseconds before the deadline and
// busy-waits the rest, trading processor time for accuracy: 1.5 spins the last 1500 us.
void precise_sleep_until(std::int64_t deadline) {
    static const std::int64_t spin_us = [] {
        const char* v = std::getenv("KORVID_SPIN_MS");
        return v ? std::int64_t(std::strtod(v, nullptr) * 1000.0) : std::int64_t(0);
    }();
    if (spin_us > 0) {
        const std::int64_t spin_from = deadline - spin_us * 1000;
        if (now_ns() < spin_from)
            std::this_thread::sleep_for(std::chrono::nanoseconds(spin_from - now_ns()));
        while (now_ns() < deadline) {
        }
        return;
    }
    const std::int64_t left = deadline - now_ns();
    if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

// Works out how long the guest needs before the aim: the slowest of the last 60 host frame times
// (10 ms without samples) plus sync.pad. The caller adds sync.margin, and the cap keeps the sum at
// least 1 ms short of a period. With a period of 16.67 ms, a margin of 1 ms and no pad, 5 ms stays
// 5 ms and a 20 ms spike is cut to 14.67 ms.
std::int64_t Live::aim_margin(std::int64_t period) const {
    const std::vector<float>& samples = sync.host_frame_times;
    float largest = 10.0f;
    if (!samples.empty()) {
        const std::size_t from = samples.size() > 60 ? samples.size() - 60 : 0;
        largest = *std::max_element(samples.begin() + std::ptrdiff_t(from), samples.end());
    }
    const std::int64_t lead = std::int64_t(double(largest) * 1'000'000.0) + sync.pad;
    return std::min(period - sync.margin - 1'000'000, lead);
}

void Live::note_sleep(std::int64_t wake) {
    const double overshoot = double(now_ns() - wake) / 1'000'000.0;
    pacing.overshoot_count += 1;
    pacing.overshoot_sum += overshoot;
    pacing.overshoot_max = std::max(pacing.overshoot_max, overshoot);
}

// Two schedules carry over between calls. sync.aim is the display refresh the next present should
// meet, 0 when there is none; deadline is where the plain sleeping schedule stands, 0 to start it
// afresh. A closed window leaves through StopRun from whichever present call notices it.
void FrameHook::operator()() {
    // The vertical blank arrives from guest code; presenting, pacing, input, the bindings screen
    // and the extensions' frame, overlay and pause calls are host code.
    const korvid::host_fpu::NearestRounding rounding;
    if (previous) previous();
    Live& l = **live;
    Live::PacingStats& stats = l.pacing;
    Live::DisplaySync& ds = l.sync;
    const std::uint64_t frame = system->spg.frame_count;
    const std::uint64_t cycles = system->ctx.cycles;

    std::int64_t now = now_ns();
    // An input_time of 0 means there is no pad reading to measure from. aim_margin uses these
    // samples to plan the next frame.
    if (stats.input_time != 0)
        push_sample(ds.host_frame_times, double(now - stats.input_time) / 1e6);

    double g = 0;
    // 3,333,333 cycles since the last call make g 16.67 ms; it stays 0 on the first call or when
    // the counter did not advance. The smoothed guest_period, moving 5% towards each new g, serves
    // to compare rates, while the plain sleep further down uses g itself.
    if (cycles > ds.last_cycles && ds.last_cycles != 0) {
        g = double(cycles - ds.last_cycles) / cycles_per_second;
        ds.guest_period = ds.guest_period == 0 ? g : 0.95 * ds.guest_period + 0.05 * g;
    }
    ds.last_cycles = cycles;

    // An earlier call picked this aim. A frame that is ready early waits until margin before it;
    // one that is behind is presented at once and counted as late.
    if (ds.aim != 0) {
        const std::int64_t t = ds.aim - ds.margin;
        const double late = double(now - t) / 1e6;
        push_sample(ds.present_vs_aim, late);
        if (late > 0) {
            ds.late_presents += 1;
        } else {
            precise_sleep_until(t);
        }
    }

    if (stats.input_time != 0)
        push_sample(stats.input_ages, double(now_ns() - stats.input_time) / 1e6);

    if (!l.present(frame, cycles)) throw StopRun{window_closed};

    if (l.bindings_screen.is_open) {
        while (l.bindings_screen.is_open) {
            if (!l.present(system->spg.frame_count, system->ctx.cycles))
                throw StopRun{window_closed};
            sleep_ms(8);
        }
        // Both schedules are stale after the hold. Zero makes pacing start from the current time
        // instead of rushing to catch up.
        deadline = 0;
        ds.aim = 0;
    }

    if (any_extension_wants_pause()) {
        std::printf("paused by an extension at frame %llu\n",
                    static_cast<unsigned long long>(frame));
        // The guest stays stopped inside this loop while the extensions tick and the kept frame is
        // drawn again. The test comes first, so resuming does not draw one more paused frame.
        for (;;) {
            if (!any_extension_wants_pause()) {
                std::printf("resumed\n");
                deadline = 0;
                ds.aim = 0;
                break;
            }
            for (korvid::host::Extension* e : korvid::host::extensions()) e->tick_paused();
            if (!l.kept_words.empty()) {
                const std::vector<std::uint32_t> words = l.kept_words;
                l.render(words);
            }
            if (!l.present(system->spg.frame_count, system->ctx.cycles))
                throw StopRun{window_closed};
            sleep_ms(16);
        }
    }

    if (*unthrottled) {
        l.update_pads(pads);
        return;
    }

    ds.clock_ratio = 1.0;
    bool locked = false;
    if (ds.enabled && !l.interpolation_enabled && ds.guest_period > 0) {
        std::int64_t vblank = 0, period = 0;
        bool matched = false;
        if (korvid::render::vk::Window::display_timing(vblank, period) && period > 0) {
            ds.display_rate = 1e9 / double(period);
            const double guest_rate = 1.0 / ds.guest_period;
            // Rates within 0.5% count as equal. For a 60 Hz display and a 59.94 Hz guest the ratio
            // is 60 x 0.9999 / 59.94, about 1.0009: the guest runs slightly fast, yet 0.01% below
            // the display's rate.
            if (std::abs(ds.display_rate - guest_rate) / guest_rate < 0.005) {
                matched = true;
                ds.clock_ratio = ds.display_rate * (1.0 - 0.0001) / guest_rate;
            }
        }
        korvid::render::vk::DxgiPresenter* dxgi = l.window.dxgi.get();
        if (matched && dxgi && dxgi->queue_depth() == 1 && phase_lock_allowed()) {
            now = now_ns();
            const std::int64_t m = l.aim_margin(period) + ds.margin;
            std::int64_t aim = 0;
            bool reaim = ds.aim == 0;
            if (ds.aim != 0) {
                // Refresh times lie at vblank + k * period. The last aim plus one period is
                // snapped to the nearest of them, which absorbs drift: with vblank 1000, period
                // 100 and aim 1303, k is 4 and the new aim 1400.
                const std::int64_t k = nearest(double(ds.aim + period - vblank) / double(period));
                aim = k * period + vblank;
                // A wake time more than a period in the past is too late to step on from, so a new
                // aim is chosen.
                if (aim == 0 || aim - m < now - period) reaim = true;
            }
            if (reaim) {
                // Adding half a period turns rounding to nearest into rounding up, giving the
                // first refresh after now + m. With vblank 1000, period 100, m 30 and now 1250 the
                // quotient is 3.3, so k is 3 and the aim 1300, beyond 1280.
                const std::int64_t k =
                    nearest((double(period) / 2 + double(m) - double(vblank) + double(now)) /
                            double(period));
                if (ds.aim != 0) ds.reaims += 1;
                aim = k * period + vblank;
            }
            ds.aim = aim;
            const std::int64_t wake = aim - m;
            if (wake > now) {
                precise_sleep_until(wake);
                l.note_sleep(wake);
            }
            // Keeps the plain schedule current, so losing the lock at the next frame continues
            // from here and not from an old deadline.
            deadline = now_ns();
            ds.phase_locked += 1;
            if (ds.clock_ratio != 1.0) {
                ds.frames_at_display_rate += 1;
            } else {
                ds.frames_at_guest_rate += 1;
            }
            locked = true;
        }
    }
    if (!locked) {
        if (ds.clock_ratio != 1.0) {
            ds.frames_at_display_rate += 1;
        } else {
            ds.frames_at_guest_rate += 1;
        }
        // Without a lock the next call must not wait for an old aim, and a later lock has to pick
        // a fresh one.
        ds.aim = 0;

        now = now_ns();
        // Guest time shortened by the clock ratio: 16.683 ms at 1.0009 becomes 16.668 ms.
        const std::int64_t step = std::int64_t(g / ds.clock_ratio * 1e9);
        std::int64_t next = deadline + step;
        // Up to 50 ms behind, the schedule is kept and frames go out without sleeping until it is
        // caught up. Further behind, or with deadline 0, it restarts at now and the lost time is
        // dropped.
        if (now - next > catch_up_limit_ns || deadline == 0) next = now;
        deadline = next;
        if (next > now) {
            sleep_until_ms(next);
            const double overshoot = double(now_ns() - next) / 1e6;
            stats.overshoot_sum += overshoot;
            stats.overshoot_max = std::max(stats.overshoot_max, overshoot);
            stats.overshoot_count += 1;
        }
    }

    l.update_pads(pads);

    now = now_ns();
    const korvid::render::vk::TextureCache& textures = l.renderer.textures;
    const std::uint64_t textures_made = textures.textures_created;
    const std::uint64_t pipelines_made = l.renderer.pipelines_made;
    const auto render_ns = std::int64_t(render_hook_totals().ns);
    const auto decode_ns = std::int64_t(textures.decode_ns);
    // Measured from the end of one paced call to the end of the next, so it includes sleeps and
    // holds: a pause shows up as one long frame.
    if (stats.last_call_end != 0 && stats.frame_times.size() < max_samples) {
        const double ms = double(now - stats.last_call_end) / 1e6;
        stats.frame_times.push_back(float(ms));
        if (ms > 20.0 && stats.late_frames.size() < max_late_frames) {
            stats.late_frames.push_back(
                {system->spg.frame_count, float(ms), textures_made - stats.previous_textures,
                 pipelines_made - stats.previous_pipelines,
                 float(double(render_ns - stats.previous_render_ns) * 1e-6),
                 float(double(decode_ns - stats.previous_decode_ns) * 1e-6)});
        }
    }
    // Updated at every paced call, not just late ones, so the counts stored with a late frame
    // cover only the time since the previous paced call.
    stats.last_call_end = now;
    stats.previous_textures = textures_made;
    stats.previous_pipelines = pipelines_made;
    stats.previous_render_ns = render_ns;
    stats.previous_decode_ns = decode_ns;
}

void Live::print_pacing_report() const {
    const std::vector<float>& t = pacing.frame_times;
    if (t.size() >= 10) {
        std::vector<float> sorted = t;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        double sum = 0;
        for (float v : sorted) sum += v;
        // Takes the sample at the rounded-down rank without interpolating: with 100 samples the
        // 0.95 quantile is index 94 (0.95 x 99 = 94.05).
        const auto at = [&](double q) { return double(sorted[std::size_t(q * double(n - 1))]); };
        const auto over20 =
            std::size_t(std::count_if(t.begin(), t.end(), [](float v) { return v > 20.0f; }));
        const auto over33 =
            std::size_t(std::count_if(t.begin(), t.end(), [](float v) { return v > 33.4f; }));
        const double overshoot_mean =
            pacing.overshoot_count ? pacing.overshoot_sum / double(pacing.overshoot_count) : 0.0;
        std::printf(
            "pacing: %zu frames, mean %.2f ms, p50 %.2f p95 %.2f p99 %.2f max %.1f ms, %zu over 20 "
            "ms, %zu over 33 ms; sleep overshoot mean %.2f max %.2f ms (%llu sleeps)\n",
            n, sum / double(n), at(0.5), at(0.95), at(0.99), double(sorted.back()), over20, over33,
            overshoot_mean, pacing.overshoot_max,
            static_cast<unsigned long long>(pacing.overshoot_count));
    }
    const std::vector<float>& ages = pacing.input_ages;
    if (ages.size() >= 10) {
        std::vector<float> sorted = ages;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        double sum = 0;
        for (float v : sorted) sum += v;
        std::printf(
            "pacing: input age at present (pads read -> frame presented): mean %.2f ms, "
            "p50 %.2f p95 %.2f max %.1f ms\n",
            sum / double(n), double(sorted[n / 2]),
            double(sorted[std::size_t(0.95 * double(n - 1))]), double(sorted.back()));
    }
    if (!pacing.late_frames.empty()) {
        std::printf(
            "pacing: late frames (guest frame: ms, textures decoded, pipelines made, "
            "render ms, of which texture decode ms):");
        for (const LateFrame& f : pacing.late_frames)
            std::printf(" %llu:%.0f/%llut/%llup/%.0fr/%.0fd",
                        static_cast<unsigned long long>(f.guest_frame), double(f.frame_ms),
                        static_cast<unsigned long long>(f.textures),
                        static_cast<unsigned long long>(f.pipelines), double(f.render_ms),
                        double(f.decode_ms));
        std::printf("\n");
    }
}

void Live::print_sync_report() const {
    if (sync.enabled) {
        std::printf(
            "display sync: %llu frames at the display's rate (%.3f Hz display, guest %.3f "
            "Hz, clock x%.5f), %llu at the guest's\n",
            static_cast<unsigned long long>(sync.frames_at_display_rate), sync.display_rate,
            sync.guest_period > 0 ? 1.0 / sync.guest_period : 0.0, sync.clock_ratio,
            static_cast<unsigned long long>(sync.frames_at_guest_rate));
    }
    if (sync.phase_locked != 0) {
        std::printf(
            "display sync: %llu frames phase-locked (margin %.1f ms), %llu presented after "
            "their aim by more than the margin, %llu re-aimed",
            static_cast<unsigned long long>(sync.phase_locked), double(sync.margin) / 1e6,
            static_cast<unsigned long long>(sync.late_presents),
            static_cast<unsigned long long>(sync.reaims));
        if (sync.present_vs_aim.size() >= 10) {
            std::vector<float> s = sync.present_vs_aim;
            std::sort(s.begin(), s.end());
            const std::size_t n = s.size();
            // Samples were taken before the wait and against aim minus margin, so a negative one
            // is time the frame had in hand. With 10 samples, the fewest allowed, the indexes are
            // 0, 5 and 9, still in range.
            std::printf("; present vs aim p5 %.2f p50 %.2f p95 %.2f max %.1f ms", double(s[n / 20]),
                        double(s[n / 2]), double(s[n * 19 / 20]), double(s.back()));
        }
        std::printf("\n");
    }
    if (sync.host_frame_times.size() >= 10) {
        std::vector<float> s = sync.host_frame_times;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        std::printf(
            "pacing: host time per guest frame (pads read -> vblank) p50 %.2f p90 %.2f p99 "
            "%.2f max %.1f ms\n",
            double(s[n / 2]), double(s[n * 9 / 10]), double(s[n * 99 / 100]), double(s.back()));
    }
}
