#include "render/vk/shaders.h"

#include <string>

#include "render/vk/check.h"

namespace korvid::render::vk::shaders {

namespace {

const std::uint32_t geometry_vert[] = {
#include "render/vk/shaders/geometry.vert.inc"
};
const std::uint32_t geometry_frag[] = {
#include "render/vk/shaders/geometry.frag.inc"
};
const std::uint32_t modvol_vert[] = {
#include "render/vk/shaders/modvol.vert.inc"
};
const std::uint32_t modvol_frag[] = {
#include "render/vk/shaders/modvol.frag.inc"
};

}  // namespace

std::span<const std::uint32_t> geometry_vertex() { return geometry_vert; }
std::span<const std::uint32_t> geometry_fragment() { return geometry_frag; }
std::span<const std::uint32_t> modvol_vertex() { return modvol_vert; }
std::span<const std::uint32_t> modvol_fragment() { return modvol_frag; }

}  // namespace korvid::render::vk::shaders

namespace korvid::render::vk {

VkShaderModule create_shader_module(VkDevice device, const std::uint32_t* words,
                                    std::size_t bytes) {
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = bytes;
    info.pCode = words;
    VkShaderModule module = VK_NULL_HANDLE;
    std::string ignored;
    if (!checked(ignored, "vkCreateShaderModule", "",
                 [&] { return vkCreateShaderModule(device, &info, nullptr, &module); }))
        return VK_NULL_HANDLE;
    return module;
}

}  // namespace korvid::render::vk
