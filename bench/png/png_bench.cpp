// The PNG codec beside the reference libraries in the same run: inflate against zlib's
// uncompress, PNG decoding against libpng, and the encoder against zlib level 6.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "png/png.h"
#include "png/zlib_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per iteration of every benchmark run, for the closing table of ratios.
std::map<std::string, double>& timings() {
    // Built on first use and kept until exit. The map is ordered by key, which also fixes the
    // order of the closing table.
    static std::map<std::string, double> all;
    return all;
}

// Times the benchmark loop it wraps: start before the loop, stop after it.
class LoopTimer {
public:
    // Members are initialised in declaration order, so the clock is read last, after the key has
    // been moved. Anything that should stay out of the timing must be done before this object is
    // created.
    LoopTimer(benchmark::State& state, std::string key)
        : state_(state), key_(std::move(key)), start_(Clock::now()) {}
    ~LoopTimer() {
        // Avoids a division by zero when the loop never started; no entry is written then.
        if (state_.iterations() == 0) return;
        // The library may call a benchmark function several times while it looks for a suitable
        // iteration count. Assignment replaces the earlier figure, so the last run is the one that
        // stays.
        timings()[key_] = std::chrono::duration<double>(Clock::now() - start_).count() /
                          double(state_.iterations());
    }

private:
    benchmark::State& state_;
    std::string key_;
    Clock::time_point start_;
};

// A 640x480-style frame scaled up: gradients, flat boxes, text-like strokes and a noisy band.
std::vector<uint32_t> frame_image(uint32_t w, uint32_t h) {
    std::vector<uint32_t> px(size_t(w) * h);
    std::mt19937 rng(11);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Red follows x, green follows y, and blue is a diagonal ramp that wraps every 256
            // steps. Red sits in the low byte, so on a little-endian machine the bytes in memory
            // are R, G, B, A.
            uint32_t c = (x * 255 / w) | ((y * 255 / h) << 8) | (((x + y) & 0xFF) << 16);
            // Paints every third 64x48 cell along each row and column of cells in one flat colour.
            if ((x / 64 + y / 48) % 3 == 0) c = 0x3060A0;
            // Strokes two pixels thick, every 9 columns and every 13 rows, in alternate 128-pixel
            // bands of the upper half. They come after the boxes and so cover them.
            if ((x % 9 < 2 || y % 13 < 2) && (x / 128) % 2 == 0 && y < h / 2) c = 0xF0F0F0;
            // In the bottom quarter, flips up to the low three bits of each channel. The generator
            // advances only for these rows, so changing the condition changes the noise that
            // follows.
            if (y > h * 3 / 4) c ^= rng() & 0x070707;
            px[size_t(y) * w + x] = c | 0xFF000000u;
        }
    return px;
}

// A photo-like image: smooth light over the frame, soft shapes and textures at several scales,
// and sensor noise in every channel, so that nearly every byte is coded as a literal.
std::vector<uint32_t> photo_image(uint32_t w, uint32_t h) {
    std::mt19937 rng(23);
    struct Layer {
        // One octave of value noise: random values at grid points cell pixels apart, three
        // channels per point, gw points per row, scaled by weight.
        uint32_t cell;
        float weight;
        std::vector<float> grid;
        uint32_t gw;
    };
    std::vector<Layer> layers;
    // The coarsest layer is the strongest, so large shapes dominate and fine texture is faint.
    for (auto [cell, weight] : {std::pair{128u, 90.0f}, {32u, 40.0f}, {8u, 20.0f}, {2u, 8.0f}}) {
        // The two extra points keep the right and lower neighbours in bounds. For w = 100 and cell
        // = 8, gw is 12 + 2 = 14; the last pixel has gx = 99 / 8 = 12 and reads gx + 1 = 13, the
        // last column.
        Layer l{cell, weight, {}, w / cell + 2};
        l.grid.resize(size_t(l.gw) * (h / cell + 2) * 3);
        // Gives values from -1 to 1 in steps of 0.001.
        for (auto& v : l.grid) v = float(rng() % 2001) / 1000.0f - 1.0f;
        layers.push_back(std::move(l));
    }
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            float c[3];
            // A diagonal brightness ramp from 100 to just under 160, the same in each channel.
            for (int k = 0; k < 3; ++k) c[k] = 100.0f + 60.0f * float(x + y) / float(w + h);
            for (const Layer& l : layers) {
                const uint32_t gx = x / l.cell, gy = y / l.cell;
                // The position inside the cell, from 0 up to but not including 1, used as the
                // interpolation weight.
                const float fx = float(x % l.cell) / float(l.cell);
                const float fy = float(y % l.cell) / float(l.cell);
                for (int k = 0; k < 3; ++k) {
                    // Channels are interleaved in the grid, so the point index is multiplied by 3
                    // before the channel is added.
                    auto at = [&](uint32_t i, uint32_t j) {
                        return l.grid[(size_t(j) * l.gw + i) * 3 + size_t(k)];
                    };
                    // Bilinear interpolation: blend along x on the upper and lower grid rows here,
                    // then blend the two results along y below.
                    const float top = at(gx, gy) * (1 - fx) + at(gx + 1, gy) * fx;
                    const float bottom = at(gx, gy + 1) * (1 - fx) + at(gx + 1, gy + 1) * fx;
                    // The channels share most of each layer, as light does.
                    c[k] += l.weight * (0.7f * (top * (1 - fy) + bottom * fy) +
                                        0.3f * (at(gx, gy) - at(gx + 1, gy + 1)) * fx * fy);
                }
            }
            uint32_t word = 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                // Noise from -3 to 3. The conversion to int comes before the subtraction, because
                // an unsigned 0 - 3 would wrap to a huge value.
                const float v = c[k] + float(int(rng() % 7) - 3);
                // The clamp has to come before the conversion: a negative float converted to an
                // unsigned type is undefined, and a value above 255 would spill into the next
                // channel.
                word |= uint32_t(std::clamp(v, 0.0f, 255.0f)) << (8 * k);
            }
            px[size_t(y) * w + x] = word;
        }
    }
    return px;
}

std::vector<uint8_t> words_text(size_t n) {
    static const char* words[] = {"the",    "texture", "render",  "of",  "a",
                                  "frame",  "with",    "palette", "and", "guest",
                                  "memory", "cycle",   "sound",   "to"};
    std::mt19937 rng(3);
    std::vector<uint8_t> t;
    while (t.size() < n) {
        // The 14 must match the number of entries in words.
        const char* w = words[rng() % 14];
        t.insert(t.end(), w, w + std::strlen(w));
        // Ends a line after about one word in eleven, and puts a space after the others.
        t.push_back(rng() % 11 ? ' ' : '\n');
    }
    // The loop can overshoot by part of a word, so the text is cut to exactly n bytes; the last
    // word may be incomplete.
    t.resize(n);
    return t;
}

// Gives an empty vector where /proc/self/exe cannot be opened, and mixed_corpus() then leaves the
// item out. The bytes are those of this build, so inflate figures from different builds are not
// over identical data.
std::vector<uint8_t> own_executable() {
    std::ifstream f("/proc/self/exe", std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (b.size() > (4u << 20)) b.resize(4u << 20);
    return b;
}

std::vector<uint8_t> filtered_rows(const std::vector<uint32_t>& px, uint32_t w, uint32_t h) {
    // The Up filter on every row, as image data inside a PNG typically looks.
    std::vector<uint8_t> rows;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(px.data());
    for (uint32_t y = 0; y < h; ++y) {
        // Each row starts with its PNG filter type, 2 for Up, so a row takes 1 + 4 * w bytes: 5121
        // for a width of 1280.
        rows.push_back(2);
        for (uint32_t i = 0; i < w * 4; ++i) {
            // The row above the first one counts as zeros, as the PNG format defines it.
            uint8_t up = y ? bytes[(size_t(y) - 1) * w * 4 + i] : 0;
            // The difference is kept modulo 256: 3 below a 5 is stored as 254.
            rows.push_back(uint8_t(bytes[size_t(y) * w * 4 + i] - up));
        }
    }
    return rows;
}

std::vector<uint8_t> zlib_level(const std::vector<uint8_t>& in, int level) {
    // compressBound gives the worst-case size, so the buffer is large enough even for
    // incompressible input. compress2 then overwrites size with the length it really used.
    uLongf size = compressBound(uLong(in.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, in.data(), uLong(in.size()), level);
    z.resize(size);
    return z;
}

struct Item {
    std::vector<uint8_t> raw, z;
};

// Text, image rows, machine code, incompressible bytes and long runs.
const std::vector<Item>& mixed_corpus() {
    // A static local, so the data is generated and compressed once and both inflate benchmarks
    // work on the same streams.
    static const std::vector<Item> corpus = [] {
        std::vector<std::vector<uint8_t>> raws;
        raws.push_back(words_text(2 << 20));
        const auto frame = frame_image(1280, 960);
        raws.push_back(filtered_rows(frame, 1280, 960));
        raws.push_back(own_executable());
        std::mt19937 rng(9);
        std::vector<uint8_t> noise(256 << 10);
        for (auto& b : noise) b = uint8_t(rng());
        raws.push_back(noise);
        std::vector<uint8_t> runs;
        // Runs of 1 to 2000 equal bytes drawn from four values, until at least 1 MB is reached.
        while (runs.size() < (1u << 20))
            runs.insert(runs.end(), 1 + rng() % 2000, uint8_t(rng() % 4));
        raws.push_back(runs);
        std::vector<Item> items;
        for (auto& r : raws)
            if (!r.empty()) items.push_back({r, zlib_level(r, 6)});
        return items;
    }();
    return corpus;
}

// Counts uncompressed bytes, so both inflate benchmarks report throughput in output bytes.
size_t corpus_bytes() {
    size_t n = 0;
    for (const auto& item : mixed_corpus()) n += item.raw.size();
    return n;
}

void BM_InflateMixed_Korvid(benchmark::State& state) {
    // This call also builds the corpus on first use, which keeps that work ahead of the timer.
    const size_t total = corpus_bytes();
    std::vector<uint8_t> out;
    LoopTimer timer(state, "inflate mixed/ours");
    for (auto _ : state) {
        for (const auto& item : mixed_corpus()) {
            // out is kept across items and iterations, so its storage can be reused; the reference
            // loop below does the same.
            if (!zlib_decompress(item.z.data(), item.z.size(), out, item.raw.size(), nullptr))
                state.SkipWithError("decompression failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}

void BM_InflateMixed_Zlib(benchmark::State& state) {
    const size_t total = corpus_bytes();
    std::vector<uint8_t> out;
    LoopTimer timer(state, "inflate mixed/reference");
    for (auto _ : state) {
        for (const auto& item : mixed_corpus()) {
            out.resize(item.raw.size());
            // uncompress reads size as the capacity and overwrites it with the length produced, so
            // it is set anew for each item.
            uLongf size = uLongf(out.size());
            if (uncompress(out.data(), &size, item.z.data(), uLong(item.z.size())) != Z_OK)
                state.SkipWithError("decompression failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}

// A PNG written by libpng with its default filters and zlib level 6: the synthetic frame at two
// sizes, and the photo-like image as RGB (as photographs are stored) and as RGBA.
struct TestPng {
    const char* name;
    uint32_t width, height;
    std::vector<uint32_t> pixels;
    // Selects the channels of the file only; pixels holds four-channel words either way.
    bool rgb;
    std::vector<uint8_t> file;
};

std::vector<TestPng> make_test_pngs() {
    std::vector<TestPng> pngs;
    pngs.push_back({"frame 1024x768", 1024, 768, frame_image(1024, 768), false, {}});
    pngs.push_back({"frame 256x256", 256, 256, frame_image(256, 256), false, {}});
    pngs.push_back({"photo 1024x768 RGB", 1024, 768, photo_image(1024, 768), true, {}});
    pngs.push_back({"photo 1024x768 RGBA", 1024, 768, photo_image(1024, 768), false, {}});
    for (TestPng& t : pngs) {
        std::vector<uint8_t> rgb;
        // Points either into t.pixels or into rgb, which is declared outside the branch so that it
        // outlives both writes below.
        const void* source = t.pixels.data();
        if (t.rgb) {
            for (uint32_t p : t.pixels)
                rgb.insert(rgb.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
            source = rgb.data();
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = t.width;
        image.height = t.height;
        image.format = t.rgb ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer libpng only reports the size needed. The second call writes the file,
        // and the last resize trims it to the length actually written.
        png_image_write_to_memory(&image, nullptr, &size, 0, source, 0, nullptr);
        t.file.resize(size);
        png_image_write_to_memory(&image, t.file.data(), &size, 0, source, 0, nullptr);
        t.file.resize(size);
    }
    return pngs;
}

const TestPng& test_png(int which) {
    // The first call builds all four images, so callers fetch theirs before creating a LoopTimer.
    // The index is the benchmark argument: 0 and 1 are the frames, 2 the RGB photo, 3 the RGBA
    // photo.
    static const std::vector<TestPng> pngs = make_test_pngs();
    return pngs[size_t(which)];
}

void BM_PngDecode_Korvid(benchmark::State& state) {
    const TestPng& t = test_png(int(state.range(0)));
    state.SetLabel(t.name);
    LoopTimer timer(state, std::string("decode ") + t.name + "/ours");
    for (auto _ : state) {
        // The image is created inside the loop, so allocating the result is part of the time, as
        // it is in the libpng version.
        PngImage image;
        if (!png_decode_rgba(t.file.data(), t.file.size(), image, nullptr))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    // Counts four bytes per pixel for the RGB file too, because the decoded output is RGBA.
    state.SetBytesProcessed(int64_t(state.iterations() * t.pixels.size() * 4));
}

void BM_PngDecode_Libpng(benchmark::State& state) {
    const TestPng& t = test_png(int(state.range(0)));
    state.SetLabel(t.name);
    LoopTimer timer(state, std::string("decode ") + t.name + "/reference");
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, t.file.data(), t.file.size()))
            state.SkipWithError("libpng begin failed");
        // The first libpng call fills in the size and the file's own format. Setting the format
        // between the two calls requests RGBA, so an RGB file gains an opaque alpha channel.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint32_t> pixels(size_t(image.width) * image.height);
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("libpng read failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * t.pixels.size() * 4));
}

void BM_PngEncode_Korvid(benchmark::State& state) {
    const TestPng& t = test_png(int(state.range(0)));
    state.SetLabel(t.name);
    size_t size = 0;
    LoopTimer timer(state, std::string("encode ") + t.name + "/ours");
    for (auto _ : state) {
        auto file = png_encode_rgba(t.pixels.data(), t.width, t.height);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * t.pixels.size() * 4));
    state.counters["file_bytes"] = double(size);
}

void BM_PngEncode_LibpngLevel6(benchmark::State& state) {
    const TestPng& t = test_png(int(state.range(0)));
    state.SetLabel(t.name);
    // Room for twice the known file size plus 4096 bytes, allocated once outside the loop.
    std::vector<uint8_t> file(t.file.size() * 2 + 4096);
    png_alloc_size_t size = 0;
    LoopTimer timer(state, std::string("encode ") + t.name + "/reference");
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = t.width;
        image.height = t.height;
        image.format = PNG_FORMAT_RGBA;
        // On input this is the buffer's capacity and on return the bytes written, so without the
        // reset the second pass would offer only the length of the first file.
        size = file.size();
        if (!png_image_write_to_memory(&image, file.data(), &size, 0, t.pixels.data(), 0, nullptr))
            state.SkipWithError("libpng write failed");
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * t.pixels.size() * 4));
    state.counters["file_bytes"] = double(size);
}

// The compressor alone on filtered image rows, beside zlib level 6.
void BM_Deflate_Korvid(benchmark::State& state) {
    const TestPng& t = test_png(int(state.range(0)));
    state.SetLabel(t.name);
    // The rows are filtered before the timer starts, so only compression is measured.
    const auto rows = filtered_rows(t.pixels, t.width, t.height);
    size_t size = 0;
    LoopTimer timer(state, std::string("deflate ") + t.name + "/ours");
    for (auto _ : state) {
        auto z = zlib_compress(rows.data(), rows.size());
        size = z.size();
        benchmark::DoNotOptimize(z.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * rows.size()));
    state.counters["out_bytes"] = double(size);
}

void BM_Deflate_ZlibLevel6(benchmark::State& state) {
    const TestPng& t = test_png(int(state.range(0)));
    state.SetLabel(t.name);
    const auto rows = filtered_rows(t.pixels, t.width, t.height);
    size_t size = 0;
    LoopTimer timer(state, std::string("deflate ") + t.name + "/reference");
    for (auto _ : state) {
        // Allocating and trimming the output buffer inside zlib_level is part of the measured
        // time.
        auto z = zlib_level(rows, 6);
        size = z.size();
        benchmark::DoNotOptimize(z.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * rows.size()));
    state.counters["out_bytes"] = double(size);
}

}  // namespace

BENCHMARK(BM_InflateMixed_Korvid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateMixed_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Korvid)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngDecode_Libpng)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
// Argument 2 is left out because the encoders start from the pixels, and images 2 and 3 have the
// same ones.
BENCHMARK(BM_PngEncode_Korvid)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngEncode_LibpngLevel6)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Deflate_Korvid)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Deflate_ZlibLevel6)->Arg(0)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Freeing every decoded image at once makes glibc hand the pages back and fault them in again
    // on the next iteration; a program that keeps its images does not pay that, so neither side
    // does here.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
#endif
    // Removes the library's own flags from argv, so what remains can be reported as unrecognised.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each of ours beside its reference from this run: zlib for inflate and deflate, libpng
    // for decoding and encoding; the ratio is the reference's time over ours.
    std::printf("\nours against the reference, same run (ratio = reference time / ours):\n");
    for (const auto& [key, ours] : timings()) {
        const auto slash = key.rfind("/ours");
        // Accepts only keys that end in the five characters of "/ours"; this passes over the
        // reference entries, which are looked up from their partner below.
        if (slash == std::string::npos || slash + 5 != key.size()) continue;
        const std::string what = key.substr(0, slash);
        const auto reference = timings().find(what + "/reference");
        // A benchmark filter on the command line can leave one half of a pair unrun; such a pair
        // is not printed.
        if (reference == timings().end()) continue;
        // A ratio above 1 means ours was faster: 2 ms against a reference of 3 ms prints 1.50x.
        std::printf("  %-28s ours %9.3f ms  reference %9.3f ms  %5.2fx\n", what.c_str(), ours * 1e3,
                    reference->second * 1e3, reference->second / ours);
    }
    return 0;
}
