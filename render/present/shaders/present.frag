#version 450

// The picture at the window pixel's position, where it is shown at about its own size or larger.
layout(set = 0, binding = 0) uniform sampler2D picture;

layout(push_constant) uniform Present {
    vec2 scale;
    vec2 offset;
    vec2 texel;
    vec2 ratio;
    float mode;
    float unused;
} pc;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) discard;
    vec4 c = texture(picture, uv);
    // Whole 1/255 steps, so a driver that truncates its conversion to bytes stores what one
    // that rounds would.
    c = floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
    colour = pc.mode > 0.5 ? c : vec4(c.rgb, 1.0);
}
