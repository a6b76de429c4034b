#version 450
// Black at the shadow's alpha: blended over a selected pixel it scales the colour by the
// shadow scale. The stencil passes ignore the colour.

layout(push_constant) uniform Push {
    vec2 scale;
    vec2 offset;
    int flags;
    float shadow;
} pc;

layout(location = 0) in float v_z;
layout(location = 0) out vec4 out_colour;

void main() {
    out_colour = vec4(0.0, 0.0, 0.0, pc.shadow);
    gl_FragDepth = clamp(log2(1.0 + max(100000.0 * v_z, -0.999999)) * (1.0 / 34.0), 0.0, 1.0);
}
