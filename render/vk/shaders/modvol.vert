#version 450
// Modifier-volume triangles: positions as for polygons, 1/w passed on for the depth.

layout(push_constant) uniform Push {
    vec2 scale;
    vec2 offset;
    int flags;
    float shadow;
} pc;

layout(location = 0) in vec3 in_position;
layout(location = 0) out float v_z;

void main() {
    gl_Position = vec4(in_position.x * pc.scale.x + pc.offset.x,
                       in_position.y * pc.scale.y + pc.offset.y, 0.0, 1.0);
    v_z = in_position.z;
}
