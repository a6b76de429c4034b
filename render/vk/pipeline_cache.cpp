// The pipeline cache file: at start the driver's cache is seeded with the stored data and every
// listed pipeline is made at once; at release the file is written again with every pipeline
// known by then.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "console/host/checked_file.h"
#include "console/host/printable_text.h"
#include "render/vk/check.h"
#include "render/vk/context.h"
#include "render/vk/pipeline_cache_file.h"
#include "render/vk/renderer.h"

namespace korvid::render::vk {

namespace {

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void PvrRenderer::load_pipeline_cache(const std::string& path) {
    if (!context || !context->device || path.empty()) return;
    cache_path = path;
    const PipelineCacheFile file = parse_pipeline_cache_file(read_file(path));
    if (!file.refusal.empty()) {
        std::fprintf(stderr, "pipelines: %s %s; starting with an empty cache\n",
                     host::printable_text(path).c_str(), file.refusal.c_str());
    }

    VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    info.initialDataSize = file.data.size();
    info.pInitialData = file.data.empty() ? nullptr : file.data.data();
    std::string ignored;
    auto create = [&] {
        return checked(ignored, "vkCreatePipelineCache", "", [&] {
            return vkCreatePipelineCache(context->device, &info, nullptr, &pipeline_cache);
        });
    };
    // Data of another driver or device is refused: start with an empty cache instead.
    if (!create()) {
        info.initialDataSize = 0;
        info.pInitialData = nullptr;
        if (!create()) pipeline_cache = VK_NULL_HANDLE;
    }
    for (std::uint32_t key : file.keys)
        if (pipeline(key & pipeline_key_mask)) ++pipelines_prepared;
}

void PvrRenderer::save_pipeline_cache() {
    if (cache_path.empty() || !pipeline_cache || !context || !context->device) return;
    std::vector<std::uint8_t> data;
    std::size_t size = 0;
    if (vkGetPipelineCacheData(context->device, pipeline_cache, &size, nullptr) == VK_SUCCESS &&
        size > 0) {
        data.resize(size);
        if (vkGetPipelineCacheData(context->device, pipeline_cache, &size, data.data()) == VK_SUCCESS)
            data.resize(size);
        else
            data.clear();
    }
    std::vector<std::uint32_t> keys;
    keys.reserve(pipelines.size());
    for (const auto& [key, p] : pipelines) keys.push_back(key);
    const std::vector<std::uint8_t> bytes = build_pipeline_cache_file(keys, data);
    // Written beside the target as ".tmp" and renamed, so a crash never leaves half a file.
    std::string ignored;
    host::write_file_checked(cache_path, bytes.data(), bytes.size(), ignored);
}

}  // namespace korvid::render::vk
