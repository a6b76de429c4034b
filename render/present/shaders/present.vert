#version 450

// One triangle covering the scaled picture rectangle; uv runs from 0 to 1 across the picture.
layout(push_constant) uniform Present {
    vec2 scale;
    vec2 offset;
    vec2 texel;
    vec2 ratio;
    float mode;
    float unused;
} pc;

layout(location = 0) out vec2 uv;

void main() {
    vec2 t = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    uv = t;
    gl_Position = vec4((t * 2.0 - 1.0) * pc.scale + pc.offset, 0.0, 1.0);
}
