// The PNG codec beside the reference libraries in the same run: inflate against zlib's
// uncompress, PNG decoding against libpng, and the encoder against zlib level 6.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <random>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "png/png.h"
#include "png/zlib_stream.h"

namespace {

// A 640x480-style frame scaled up: gradients, flat boxes, text-like strokes and a noisy band.
std::vector<uint32_t> frame_image(uint32_t w, uint32_t h) {
    std::vector<uint32_t> px(size_t(w) * h);
    std::mt19937 rng(11);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t c = (x * 255 / w) | ((y * 255 / h) << 8) | (((x + y) & 0xFF) << 16);
            if ((x / 64 + y / 48) % 3 == 0) c = 0x3060A0;
            if ((x % 9 < 2 || y % 13 < 2) && (x / 128) % 2 == 0 && y < h / 2) c = 0xF0F0F0;
            if (y > h * 3 / 4) c ^= rng() & 0x070707;
            px[size_t(y) * w + x] = c | 0xFF000000u;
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
        const char* w = words[rng() % 14];
        t.insert(t.end(), w, w + std::strlen(w));
        t.push_back(rng() % 11 ? ' ' : '\n');
    }
    t.resize(n);
    return t;
}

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
        rows.push_back(2);
        for (uint32_t i = 0; i < w * 4; ++i) {
            uint8_t up = y ? bytes[(size_t(y) - 1) * w * 4 + i] : 0;
            rows.push_back(uint8_t(bytes[size_t(y) * w * 4 + i] - up));
        }
    }
    return rows;
}

std::vector<uint8_t> zlib_level(const std::vector<uint8_t>& in, int level) {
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

size_t corpus_bytes() {
    size_t n = 0;
    for (const auto& item : mixed_corpus()) n += item.raw.size();
    return n;
}

void BM_InflateMixed_Korvid(benchmark::State& state) {
    const size_t total = corpus_bytes();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        for (const auto& item : mixed_corpus()) {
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
    for (auto _ : state) {
        for (const auto& item : mixed_corpus()) {
            out.resize(item.raw.size());
            uLongf size = uLongf(out.size());
            if (uncompress(out.data(), &size, item.z.data(), uLong(item.z.size())) != Z_OK)
                state.SkipWithError("decompression failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}

// A PNG written by libpng with its default filters and zlib level 6.
struct TestPng {
    uint32_t width, height;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> file;
};

const TestPng& test_png(int which) {
    static const TestPng pngs[2] = {[] {
                                        TestPng t{1024, 768, frame_image(1024, 768), {}};
                                        return t;
                                    }(),
                                    [] {
                                        TestPng t{256, 256, frame_image(256, 256), {}};
                                        return t;
                                    }()};
    TestPng& t = const_cast<TestPng&>(pngs[which]);
    if (t.file.empty()) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = t.width;
        image.height = t.height;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, t.pixels.data(), 0, nullptr);
        t.file.resize(size);
        png_image_write_to_memory(&image, t.file.data(), &size, 0, t.pixels.data(), 0, nullptr);
        t.file.resize(size);
    }
    return t;
}

void BM_PngDecode_Korvid(benchmark::State& state) {
    const TestPng& t = test_png(int(state.range(0)));
    for (auto _ : state) {
        PngImage image;
        if (!png_decode_rgba(t.file.data(), t.file.size(), image, nullptr))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * t.pixels.size() * 4));
}

void BM_PngDecode_Libpng(benchmark::State& state) {
    const TestPng& t = test_png(int(state.range(0)));
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, t.file.data(), t.file.size()))
            state.SkipWithError("libpng begin failed");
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
    size_t size = 0;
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
    std::vector<uint8_t> file(t.file.size() * 2 + 4096);
    png_alloc_size_t size = 0;
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = t.width;
        image.height = t.height;
        image.format = PNG_FORMAT_RGBA;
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
    const auto rows = filtered_rows(t.pixels, t.width, t.height);
    size_t size = 0;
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
    const auto rows = filtered_rows(t.pixels, t.width, t.height);
    size_t size = 0;
    for (auto _ : state) {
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
BENCHMARK(BM_PngDecode_Korvid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngDecode_Libpng)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngEncode_Korvid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngEncode_LibpngLevel6)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
