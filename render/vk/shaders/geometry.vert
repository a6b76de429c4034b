#version 450
// Console polygons: screen position in the console's pixel space, colours and texture
// coordinates multiplied by 1/w so that the fragment stage can divide them back.

layout(push_constant) uniform Push {
    vec2 scale;
    vec2 offset;
    int flags;
    float alpha_ref;
    vec2 unused;
    vec4 fog_vertex;
    vec4 fog_table;
    vec4 clip;
} pc;

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_base;
layout(location = 3) in vec4 in_offset;
layout(location = 4) in float in_fog;

layout(location = 0) out vec4 v_base;
layout(location = 1) out vec4 v_offset;
layout(location = 2) out vec3 v_uvz;
layout(location = 3) out float v_fog;

void main() {
    // w stays 1: the rasteriser interpolates in screen space and the fragment stage divides.
    gl_Position = vec4(in_position.x * pc.scale.x + pc.offset.x,
                       in_position.y * pc.scale.y + pc.offset.y, 0.0, 1.0);
    float z = in_position.z;
    v_base = in_base * z;
    v_offset = in_offset * z;
    v_uvz = vec3(in_uv * z, z);
    v_fog = in_fog;
}
