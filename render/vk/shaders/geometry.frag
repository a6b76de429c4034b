#version 450
// The console's colour combination: texture shading instruction, offset colour, fog,
// punch-through alpha test, the outside-clip discard, the output rounded to whole bytes and a
// logarithmic depth from 1/w.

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

layout(set = 0, binding = 0) uniform sampler2D tex;

layout(location = 0) in vec4 v_base;
layout(location = 1) in vec4 v_offset;
layout(location = 2) in vec3 v_uvz;
layout(location = 3) in float v_fog;

layout(location = 0) out vec4 out_colour;

const int SHADING = 3;
const int TEXTURED = 4;
const int IGNORE_TEXTURE_ALPHA = 8;
const int OFFSET = 16;
const int PUNCH_THROUGH = 32;
const int BASE_ALPHA = 64;
const int CLIP_OUTSIDE = 512;

void main() {
    int flags = pc.flags;
    float z = v_uvz.z;
    vec4 base = v_base / z;
    vec4 offset = v_offset / z;
    if ((flags & BASE_ALPHA) == 0) base.a = 1.0;
    int fog = (flags >> 7) & 3;
    if (fog == 3) base = vec4(pc.fog_table.rgb, v_fog);

    vec4 colour = base;
    if ((flags & TEXTURED) != 0) {
        vec4 t = texture(tex, v_uvz.xy / z);
        if ((flags & IGNORE_TEXTURE_ALPHA) != 0) t.a = 1.0;
        int shading = flags & SHADING;
        if (shading == 0) {
            colour = t;
        } else if (shading == 1) {
            colour = vec4(t.rgb * base.rgb, t.a);
        } else if (shading == 2) {
            colour = vec4(mix(base.rgb, t.rgb, t.a), base.a);
        } else {
            colour = t * base;
        }
    }
    if ((flags & OFFSET) != 0) colour.rgb += offset.rgb;
    if (fog == 0) {
        colour.rgb = mix(colour.rgb, pc.fog_table.rgb, clamp(v_fog, 0.0, 1.0));
    } else if (fog == 1 && (flags & OFFSET) != 0) {
        colour.rgb = mix(colour.rgb, pc.fog_vertex.rgb, clamp(offset.a, 0.0, 1.0));
    }

    // Discards come last, after the texture lookup, so that every fragment of a quad still
    // takes part in the level-of-detail derivatives.
    bool kill = false;
    if ((flags & CLIP_OUTSIDE) != 0) {
        vec2 p = gl_FragCoord.xy;
        kill = p.x >= pc.clip.x && p.x < pc.clip.z && p.y >= pc.clip.y && p.y < pc.clip.w;
    }
    if ((flags & PUNCH_THROUGH) != 0) {
        float a = floor(colour.a * 255.0 + 0.5) * (1.0 / 255.0);
        if (a < pc.alpha_ref) kill = true;
        colour.a = 1.0;
    }
    if (kill) discard;

    // Each channel lands on a whole 1/255 step, so a driver that truncates its conversion to
    // bytes stores the same byte as one that rounds.
    out_colour = floor(clamp(colour, 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
    // Nearer polygons (larger 1/w) get larger depths; the target clears depth to 0.
    gl_FragDepth = clamp(log2(1.0 + max(100000.0 * z, -0.999999)) * (1.0 / 34.0), 0.0, 1.0);
}
