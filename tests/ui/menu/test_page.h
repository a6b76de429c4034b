/*
 * Assembles one complete RML document as a string, so that menu tests run against known markup and
 * known box positions. The style sheet goes into the head, then the body takes an optional
 * launcher block, the caller's extra markup and an empty "page" element, in that order. Most of
 * the rules match nothing in the string itself: they are for the panel, rows, buttons and dialogs
 * that appear once the menu has rendered into "page". A change to an id, a class or a size here
 * can therefore move or unstyle elements that tests look up.
 */
#pragma once

// The menu tests' own document and style sheet, standing in for the files beside the program:
// a launcher block outside "page" (the launcher screen's markup comes with its own issue) and
// a panel laid out in fixed boxes at 1280x720.

#include <string>

namespace lanterix::frontend::test {

// The panel's boxes add up, with padding outside the given sizes. Tabs of 56dp and a body of 500dp
// end at 556dp, where the foot starts, and its 68dp reach the panel's 624dp. Across, the rows take
// 700 + 32 = 732dp and the description starts at 740dp, ending at 740 + 348 + 32 = 1120dp. A row
// takes 44dp plus a 4dp margin, so ten rows span 9 * 48 + 44 = 476dp, the list's height, and
// longer lists scroll. Change one size and its neighbours must follow.
inline const char* kMenuStyle = R"(
body { width: 100%; height: 100%; font-family: Inter; font-size: 17dp; color: #e8ecf4ff; background-color: #0b0f18ff; }
.focusable { tab-index: auto; }
#page { position: absolute; left: 0px; top: 0px; width: 0px; height: 0px; }
#launcher { position: absolute; left: 80dp; top: 120dp; width: 420dp; }
#ltitle { font-size: 44dp; font-weight: 700; margin-bottom: 24dp; }
.litem { display: block; height: 40dp; padding: 8dp 16dp; margin-bottom: 6dp; background-color: #182238ff; }
.litem:focus { background-color: #3d7cffff; }
#l-change { display: block; margin-top: 18dp; padding: 6dp 16dp; color: #9fb0d0ff; }
#shade { position: absolute; left: 0px; top: 0px; width: 1280dp; height: 720dp; background-color: #000000b0; }
#panel { position: absolute; left: 80dp; top: 48dp; width: 1120dp; height: 624dp; background-color: #141b2bff; border: 1px #34415eff; }
#ptabs { display: flex; align-items: center; height: 56dp; padding: 0px 12dp; background-color: #0f1522ff; }
.ptab { display: inline-block; padding: 9dp 18dp; margin-right: 4dp; color: #9fb0d0ff; }
.ptab.active { color: #ffffffff; background-color: #24324fff; }
.ptab:focus { background-color: #3d7cffff; color: #ffffffff; }
.pspacer { display: inline-block; width: 330dp; }
.pquit { display: inline-block; padding: 9dp 16dp; color: #ff8a8aff; }
.pclose { display: inline-block; padding: 9dp 16dp; }
.pquit:focus, .pclose:focus { background-color: #3d7cffff; color: #ffffffff; }
#pbody { position: absolute; left: 0px; top: 56dp; width: 1120dp; height: 500dp; }
#prows { position: absolute; left: 0px; top: 0px; width: 700dp; height: 476dp; padding: 12dp 16dp; overflow-y: auto; }
#pdesc { position: absolute; left: 740dp; top: 16dp; width: 348dp; padding: 16dp; background-color: #10172bff; }
#pdesc-title { font-size: 20dp; font-weight: 600; margin-bottom: 8dp; }
#pdesc-text { color: #c3cee6ff; }
#pdesc-note { margin-top: 10dp; color: #ffd166ff; }
.orow, .prow { display: flex; align-items: center; height: 44dp; margin-bottom: 4dp; padding: 0px 10dp; }
.orow.pending, .prow.pending { background-color: #ffd16614; }
.oname, .plabel { display: inline-block; width: 280dp; }
.oopts, .pvalue { display: inline-block; }
.opt { display: inline-block; padding: 6dp 14dp; margin-right: 6dp; background-color: #1e2942ff; }
.opt.sel { background-color: #2f5fc4ff; color: #ffffffff; }
.opt.off { color: #56607aff; }
.opt:focus, .prow:focus { background-color: #3d7cffff; color: #ffffffff; }
.slider { display: inline-block; width: 220dp; height: 10dp; }
.track { width: 220dp; height: 10dp; background-color: #26324dff; }
.fill { height: 10dp; background-color: #6ea0ffff; }
.slider-val { display: inline-block; margin-left: 12dp; }
.inline-button { display: inline-block; padding: 4dp 12dp; background-color: #26324dff; }
.badge { display: inline-block; margin-left: 8dp; padding: 1dp 6dp; font-size: 12dp; color: #0b0f18ff; background-color: #ffd166ff; }
.dim { color: #56607aff; }
#pfoot { position: absolute; left: 0px; top: 556dp; width: 1096dp; height: 68dp; padding: 0px 12dp; display: flex; align-items: center; background-color: #0f1522ff; }
#phints { display: inline-block; width: 640dp; color: #9fb0d0ff; }
.glyph { display: inline-block; margin-right: 6dp; }
.hint-text { display: inline-block; margin-right: 18dp; }
.key { display: inline-block; padding: 0px 6dp; margin-right: 4dp; border: 1px #9fb0d0ff; }
#pending { display: inline-block; width: 260dp; color: #ffd166ff; }
.button { display: inline-block; padding: 10dp 24dp; background-color: #26324dff; }
.button.attention { background-color: #2f5fc4ff; }
.button:focus { background-color: #3d7cffff; color: #ffffffff; }
.button.danger { background-color: #8a2b2bff; }
#mshade { position: absolute; left: 0px; top: 0px; width: 1280dp; height: 720dp; background-color: #000000a0; }
#modal { position: absolute; left: 400dp; top: 250dp; width: 440dp; padding: 24dp; background-color: #1b2438ff; border: 1px #4a5a80ff; }
.mtitle { font-size: 22dp; font-weight: 700; margin-bottom: 10dp; }
.mtext { margin-bottom: 18dp; color: #c3cee6ff; }
.hashes { margin-bottom: 18dp; font-size: 13dp; }
.mbuttons .button { margin-right: 10dp; }
)";

// The document: the style sheet, a launcher block when asked for (the launcher's items, the
// "l-change" link after them), then the element the menu renders into.
inline std::string menu_document(bool launcher_block, const std::string& extra = "") {
    std::string rml = "<rml><head><title>Menu test</title><style>";
    // The sheet is pasted in as raw text, so it must not contain a closing style tag.
    rml += kMenuStyle;
    rml += "</style></head><body>";
    if (launcher_block) {
        // The four items sit inside "lmenu", while "l-change" is its sibling within "launcher", so
        // code that walks the children of "lmenu" doesn't meet it. Each entry carries the class
        // "focusable", which gives it a tab index through the style sheet, and an "act" attribute
        // naming its action.
        rml +=
            "<div id=\"launcher\"><div id=\"ltitle\">Test Game</div><div id=\"lmenu\">"
            "<div id=\"l-start\" class=\"litem focusable\" act=\"start\">Start Game</div>"
            "<div id=\"l-controls\" class=\"litem focusable\" act=\"panel:controls\">Controls"
            "</div>"
            "<div id=\"l-settings\" class=\"litem focusable\" act=\"panel:general\">Settings"
            "</div>"
            "<div id=\"l-quit\" class=\"litem focusable\" act=\"exit\">Quit</div></div>"
            "<div id=\"l-change\" class=\"focusable\" act=\"load\">Change disc</div></div>";
    }
    // The markup goes in unescaped and must close its own elements, or "page" would end up nested
    // inside it. The default empty string adds nothing.
    rml += extra;
    // "page" starts empty and lies outside the launcher, so replacing its content leaves the
    // launcher's elements in place.
    rml += "<div id=\"page\"></div></body></rml>";
    return rml;
}

}  // namespace lanterix::frontend::test
