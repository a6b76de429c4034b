#version 450

// The picture averaged over up to 4 x 4 texels, where it is shown smaller than its own size.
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
    ivec2 taps = clamp(ivec2(ceil(pc.ratio - 0.05)), ivec2(1), ivec2(4));
    vec4 c;
    if (taps.x == 1 && taps.y == 1) {
        c = texture(picture, uv);
    } else {
        vec2 first = uv - vec2(taps - 1) * 0.5 * pc.texel;
        c = vec4(0.0);
        for (int j = 0; j < taps.y; ++j)
            for (int i = 0; i < taps.x; ++i) c += texture(picture, first + vec2(i, j) * pc.texel);
        c /= float(taps.x * taps.y);
    }
    // Whole 1/255 steps, so a driver that truncates its conversion to bytes stores what one
    // that rounds would.
    c = floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
    colour = pc.mode > 0.5 ? c : vec4(c.rgb, 1.0);
}
