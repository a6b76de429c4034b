/*
 * Finds the flat strips of a frame that belong to the HUD and squeezes them horizontally, so that
 * they keep their shape when the 640 by 480 picture is shown wider. HudCorrection first gathers
 * figures per depth, then sorts strips into HUD, stretched and other, joins neighbours into
 * groups, picks one fixed x line for each group and scales the vertices about it. Overrides take
 * precedence over the depth rules. On request it also fills a snapshot of outlines, using boxes
 * measured before the vertices moved.
 */
#include "framework/hud/hud_correction.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

#include "render/display_list/display_list.h"

namespace lanterix::hud {

namespace {

using korvid::render::DisplayList;
using korvid::render::Strip;
using korvid::render::TaVertex;
namespace pcw = korvid::render::pcw;

constexpr float kFourThirds = 1.3333334f;
constexpr float kLeftThird = 213.33333f;
constexpr float kRightThird = 426.66666f;

struct Bounds {
    float x0, y0, x1, y1;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    float centre_x() const { return (x0 + x1) * 0.5f; }
    float centre_y() const { return (y0 + y1) * 0.5f; }
    void add(const Bounds& b) {
        x0 = std::min(x0, b.x0);
        y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1);
        y1 = std::max(y1, b.y1);
    }
    Rect rect() const { return {x0, y0, x1, y1}; }
};

// What the pass needs of one strip.
struct Piece {
    Bounds box{};
    float z = 0;
    std::uint32_t texture = 0;
    bool flat = false;
    bool candidate = false;
};

// Points into the display list, so the list's strips must not be added, removed or moved while
// elements exist.
struct Element {
    const Strip* strip;
    Bounds box;
    std::uint8_t anchor;
    std::int32_t override_index;
    std::uint32_t texture;
};

Piece describe(const DisplayList& list, const Strip& strip, bool polygons) {
    Piece p;
    const std::uint32_t type = strip.pcw >> pcw::type_shift;
    const std::size_t end = std::size_t{strip.first} + strip.count;
    // An empty strip, one whose vertices run past the list, or one that is neither polygon nor
    // sprite comes back neither flat nor a candidate, and the pass leaves it alone.
    if (strip.count == 0 || end > list.vertices.size()) return p;
    if (type != pcw::type_polygon && type != pcw::type_sprite) return p;
    const TaVertex* v = &list.vertices[strip.first];
    p.box = {v[0].x, v[0].y, v[0].x, v[0].y};
    p.z = v[0].z;
    p.flat = true;
    for (std::uint32_t i = 0; i < strip.count; ++i) {
        p.box.add({v[i].x, v[i].y, v[i].x, v[i].y});
        // Written as a negated equality so that a NaN depth also makes the strip not flat; such a
        // value would never find itself again as a key of the depth maps.
        if (!(v[i].z == p.z)) p.flat = false;
    }
    p.texture = (strip.pcw & pcw::textured) ? strip.tcw : 0;
    // Sprites qualify by being flat; flat polygons do so when the game's description allows them.
    // An override can still claim a flat polygon that is no candidate.
    p.candidate = p.flat && (type == pcw::type_sprite || polygons);
    return p;
}

void add_texture(std::vector<std::uint32_t>& words, std::uint32_t word) {
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
}

// The latest override whose rectangle holds the piece's centre and whose texture words name it.
std::int32_t match_override(const std::vector<HudOverride>& overrides, const Piece& p,
                            float max_width) {
    const float cx = p.box.centre_x();
    const float cy = p.box.centre_y();
    const bool wide = p.box.width() > max_width;
    for (std::size_t i = overrides.size(); i-- > 0;) {
        const HudOverride& o = overrides[i];
        // Strips wider than the description's limit, such as backgrounds, can be claimed solely by
        // an override marked full.
        if (wide && !o.full) continue;
        if (!(o.rect[0] <= cx && cx <= o.rect[2] && o.rect[1] <= cy && cy <= o.rect[3])) continue;
        // An empty texture list accepts every texture. Untextured strips carry the word 0, so a
        // list must contain 0 to name them.
        if (!o.tcw.empty() && std::find(o.tcw.begin(), o.tcw.end(), p.texture) == o.tcw.end()) {
            continue;
        }
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Elements under different overrides stay apart. The gap is negative when the boxes overlap
// sideways. Boxes that share some height join up to 3 units apart; boxes whose tops and bottoms
// agree within 4 units join across 1.5 times the taller height, so digits 16 high may lie 24
// apart.
bool joined(const Element& a, const Element& b) {
    if (a.override_index != b.override_index) return false;
    const float gap = std::max(a.box.x0, b.box.x0) - std::min(a.box.x1, b.box.x1);
    const bool overlap = !(b.box.y1 < a.box.y0) && !(a.box.y1 < b.box.y0);
    if (overlap && gap <= 3.0f) return true;
    return std::fabs(a.box.y0 - b.box.y0) <= 4.0f && std::fabs(a.box.y1 - b.box.y1) <= 4.0f &&
           gap <= 1.5f * std::max(a.box.height(), b.box.height());
}

std::size_t find_root(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) {
        // Shortens the path while walking it, so later lookups take fewer steps.
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// An explicit anchor decides first. Otherwise the group's centre does: below a third of 640 it
// holds to the left edge, above two thirds to the right edge, and between them to the middle.
// Without edges the line is the middle, whatever the anchor.
float anchor_line(bool edges, std::uint8_t anchor, const Bounds& group) {
    if (!edges) return 320.0f;
    switch (anchor) {
    case anchor_left: return 0.0f;
    case anchor_center: return 320.0f;
    case anchor_right: return 640.0f;
    default: break;
    }
    const float c = group.centre_x();
    if (c < kLeftThird) return 0.0f;
    if (c > kRightThird) return 640.0f;
    return 320.0f;
}

// The outline of a box as drawn after squeezing by `scale` about x = ax.
Box outline(const Bounds& b, float ax, float scale, std::int32_t override_index) {
    Box box;
    // At 16:9 the scale is 0.75: a box from 600 to 632 held at 640 is drawn from 610 to 634.
    box.rect = {ax + (b.x0 - ax) * scale, b.y0, ax + (b.x1 - ax) * scale, b.y1};
    box.source = b.rect();
    box.anchor = ax == 0.0f ? anchor_left : ax == 640.0f ? anchor_right : anchor_center;
    box.in_hud = true;
    box.override_index = override_index;
    return box;
}

}  // namespace

// With correct set, each call scales the vertices again, so a list must pass through once. The
// aspect must be above 0. Snapshot entries are appended; nothing here clears earlier ones.
void HudCorrection(DisplayList& list, const HudDescription& description, float aspect,
                   bool edges, bool correct, const std::vector<HudOverride>& overrides,
                   Snapshot* snapshot, std::uint64_t& counter) {
    // The limit is a share of the 640 by 480 screen: 0.5 allows 153600 square units.
    const float area_limit = description.max_area * 640.0f * 480.0f;

    // Depth statistics over the candidates of all five lists.
    std::unordered_map<float, std::uint32_t> depth_count;
    std::unordered_map<float, float> depth_area;
    for (const auto& strips : list.lists) {
        for (const Strip& strip : strips) {
            const Piece p = describe(list, strip, description.polygons);
            if (!p.candidate) continue;
            // Depths are matched by their exact value. Both sums must be complete before the next
            // loop, because a strip is judged by its whole depth layer across the lists.
            depth_count[p.z] += 1;
            depth_area[p.z] += p.box.width() * p.box.height();
        }
    }

    // Classification of every flat strip.
    std::vector<Element> elements;
    // Ordered by override index, so these boxes reach the snapshot in a steady order.
    std::map<std::int32_t, Box> stretch_boxes;
    for (const auto& strips : list.lists) {
        for (const Strip& strip : strips) {
            const Piece p = describe(list, strip, description.polygons);
            if (!p.flat) continue;
            const std::int32_t matched =
                overrides.empty() ? -1 : match_override(overrides, p, description.max_width);
            if (matched >= 0 && overrides[std::size_t(matched)].anchor == anchor_stretch) {
                if (snapshot) {
                    auto [it, fresh] = stretch_boxes.try_emplace(matched);
                    Box& box = it->second;
                    if (fresh) {
                        box.rect = box.source = p.box.rect();
                        box.anchor = anchor_stretch;
                        box.in_hud = true;
                        box.override_index = matched;
                    } else {
                        Bounds grown{box.rect[0], box.rect[1], box.rect[2], box.rect[3]};
                        grown.add(p.box);
                        box.rect = box.source = grown.rect();
                    }
                    add_texture(box.tcw, p.texture);
                }
                // A stretched strip never becomes an element, so its vertices stay as they are and
                // it widens with the picture.
                continue;
            }
            if (matched >= 0) {
                elements.push_back({&strip, p.box, overrides[std::size_t(matched)].anchor,
                                    matched, p.texture});
                continue;
            }
            const float area = p.candidate ? depth_area[p.z] : 0.0f;
            // A strip counts as HUD when it is near enough or shares its depth with enough others.
            // The combined box area of its depth must also stay within the limit, which keeps out
            // large layers built from many small tiles.
            if (p.candidate &&
                (p.z >= description.near_depth ||
                 depth_count[p.z] >= description.min_same_depth) &&
                area <= area_limit && p.box.width() <= description.max_width) {
                elements.push_back({&strip, p.box, anchor_auto, -1, p.texture});
                continue;
            }
            // Remaining flat strips go into the snapshot as not in the HUD, leaving out those
            // under 2 units in either direction and those too large.
            if (snapshot && p.box.width() >= 2.0f && p.box.height() >= 2.0f &&
                p.box.width() <= description.max_width &&
                p.box.width() * p.box.height() < area_limit &&
                (!p.candidate || area <= area_limit)) {
                Box box;
                box.rect = box.source = p.box.rect();
                box.anchor = anchor_stretch;
                box.in_hud = false;
                box.tcw = {p.texture};
                snapshot->boxes.push_back(std::move(box));
            }
        }
    }

    // Grouping of neighbours into elements.
    std::vector<std::size_t> parent(elements.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    // Without edges everything is scaled about the middle, so grouping would not change the result
    // and each element stays alone.
    if (edges) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            for (std::size_t j = i + 1; j < elements.size(); ++j) {
                if (!joined(elements[i], elements[j])) continue;
                const std::size_t a = find_root(parent, i);
                const std::size_t b = find_root(parent, j);
                // The smaller index becomes the root, so a group's root is its first element.
                // Joining is transitive: a row of icons forms one group even when its ends lie far
                // apart.
                if (a != b) parent[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    struct Group {
        Bounds box{};
        bool seen = false;
        std::int32_t override_index = -1;
        std::uint8_t anchor = anchor_auto;
        float line = 320.0f;
        std::size_t snapshot_box = 0;
        bool described = false;
    };
    // One slot per element, but those at root indices alone are filled; seen tells them apart.
    std::vector<Group> groups(elements.size());
    std::vector<std::size_t> group_of(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        group_of[i] = find_root(parent, i);
        Group& g = groups[group_of[i]];
        if (!g.seen) {
            g.box = elements[i].box;
            g.seen = true;
        } else {
            g.box.add(elements[i].box);
        }
        // Joined elements share the same override index, so the first one found speaks for the
        // whole group.
        if (g.override_index < 0 && elements[i].override_index >= 0) {
            g.override_index = elements[i].override_index;
            g.anchor = elements[i].anchor;
        }
    }
    for (Group& g : groups) {
        if (g.seen) g.line = anchor_line(edges, g.anchor, g.box);
    }

    // Correction.
    const float scale = kFourThirds / aspect;
    if (correct) {
        for (const Element& e : elements) {
            // Taking the line from the group rather than the strip moves the parts of one element
            // together and keeps their spacing in proportion.
            const float ax = groups[group_of[&e - elements.data()]].line;
            TaVertex* v = &list.vertices[e.strip->first];
            for (std::uint32_t k = 0; k < e.strip->count; ++k) v[k].x = (v[k].x - ax) * scale + ax;
            counter += 1;
        }
    }

    if (!snapshot) return;
    // When the vertices were not moved, the outlines must show them in place, hence a scale of 1.
    const float drawn_scale = correct ? scale : 1.0f;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        Group& g = groups[group_of[i]];
        if (!g.described) {
            g.snapshot_box = snapshot->boxes.size();
            // The group's box is added at its first element and its index kept, so that later
            // members add their textures to the same box.
            snapshot->boxes.push_back(outline(g.box, g.line, drawn_scale, g.override_index));
            g.described = true;
        }
        add_texture(snapshot->boxes[g.snapshot_box].tcw, e.texture);
        Box strip_box = outline(e.box, g.line, drawn_scale, e.override_index);
        strip_box.tcw = {e.texture};
        snapshot->strips.push_back(std::move(strip_box));
    }
    for (auto& [index, box] : stretch_boxes) snapshot->boxes.push_back(std::move(box));
    snapshot->aspect = aspect;
    snapshot->edges = edges;
}

}  // namespace lanterix::hud
