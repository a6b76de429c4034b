/*
 * Holds the HUD editor's page as one RML document with its style sheet, and hands it out as a
 * string. The body has two layers: a full-size one for the outlines, and the panel with its text,
 * list and buttons. What changes while the editor runs starts as empty elements that are filled
 * after loading. The listmode class on the panel switches its layout: it shows the list and the
 * button that centres all, and hides the help on clicking outlines. An anchor's name used as a
 * class gives outline, tag and swatch the same colour.
 */
#include "ui/hud_editor/hud_editor.h"

namespace lanterix::frontend {

namespace {

// Sizes in dp follow the context's density; the anchors' colours match the legend's letters.
constexpr const char* kPage = R"(<rml>
<head>
<title>HUD editor</title>
<style>
body { width: 100%; height: 100%; margin: 0; padding: 0; font-family: Inter; font-size: 15dp; color: #e8ecf4; }
#boxes { position: absolute; left: 0; top: 0; width: 100%; height: 100%; }
.box { position: absolute; border: 2px; }
.box.hud.left { border-color: #4aa3ff; background-color: #4aa3ff22; }
.box.hud.center { border-color: #48d17a; background-color: #48d17a22; }
.box.hud.right { border-color: #ff6b6b; background-color: #ff6b6b22; }
.box.hud.stretch { border-color: #ffd84a; background-color: #ffd84a22; }
.box.piece { border: 1px #c8c8c870; }
.box.piece:hover { border-color: #ffffffd0; background-color: #ffffff20; }
.box.hud:hover { background-color: #ffffff40; }
.tag { position: absolute; left: 0; top: -17dp; font-size: 12dp; font-weight: bold; padding: 0 4dp; background-color: #000000b0; pointer-events: none; }
.box.hud.left .tag { color: #4aa3ff; }
.box.hud.center .tag { color: #48d17a; }
.box.hud.right .tag { color: #ff6b6b; }
.box.hud.stretch .tag { color: #ffd84a; }
#panel { position: absolute; width: 420dp; padding: 10dp 14dp; cursor: move; background-color: #0b0f18e8; border: 1px #3a4560; }
#pausebadge { display: block; color: #ff9f43; font-weight: bold; }
#panel h1 { display: block; font-size: 18dp; font-weight: bold; margin-bottom: 4dp; }
#panel p { display: block; margin: 3dp 0; line-height: 19dp; }
.key { color: #9fb3d9; }
.l { color: #4aa3ff; }
.c { color: #48d17a; }
.r { color: #ff6b6b; }
.s { color: #ffd84a; }
.g { color: #c8c8c8; }
#status { color: #ffd84a; }
.buttons { display: block; margin-top: 8dp; }
button { display: inline-block; padding: 4dp 14dp; margin-right: 8dp; border: 1px #5a6a90; background-color: #1a2236; color: #e8ecf4; }
button:hover { background-color: #2c3a5c; }
#boxes #hlbox { display: none; pointer-events: none; border: 3px #ffffff; background-color: #ffffff40; }
#list { display: none; max-height: 300dp; overflow-y: auto; margin-top: 6dp; cursor: arrow; }
#list scrollbarvertical { width: 10dp; margin-left: 4dp; }
#list scrollbarvertical slidertrack { background-color: #ffffff12; }
#list scrollbarvertical sliderbar { background-color: #5a6a90; min-height: 24dp; }
#list scrollbarvertical sliderarrowdec, #list scrollbarvertical sliderarrowinc { width: 0; height: 0; }
#panel.listmode { width: 470dp; }
#panel.listmode #list { display: block; }
#centerall { display: none; }
#panel.listmode #centerall { display: inline-block; }
#panel.listmode .help-click { display: none; }
.row { display: flex; align-items: center; height: 26dp; padding: 1dp 4dp; }
.row:hover { background-color: #ffffff18; }
.row .lbl { display: block; width: 280dp; height: 24dp; font-size: 13dp; line-height: 24dp; white-space: nowrap; }
.row .sw { display: block; width: 10dp; height: 10dp; margin-right: 6dp; }
.sw.left { background-color: #4aa3ff; }
.sw.center { background-color: #48d17a; }
.sw.right { background-color: #ff6b6b; }
.sw.stretch { background-color: #ffd84a; }
.sw.none { background-color: #888888; }
select { display: block; width: 140dp; height: 22dp; font-size: 13dp; background-color: #1a2236; border: 1px #5a6a90; color: #e8ecf4; }
select selectvalue { display: block; padding: 2dp 6dp; height: 18dp; }
select selectarrow { width: 16dp; height: 20dp; background-color: #2c3a5c; }
select selectbox { background-color: #1a2236; border: 1px #5a6a90; padding: 2dp 0; }
select selectbox option { display: block; padding: 2dp 6dp; }
select selectbox option:hover { background-color: #2c3a5c; }
</style>
</head>
<body>
<div id="boxes"></div>
<div id="panel">
<h1>HUD editor</h1>
<p id="pausebadge"></p>
<p id="legend"></p>
<p id="counts"></p>
<p id="status"></p>
<div id="list"></div>
<p class="help-click"><span class="key">Left click</span>: anchor <span class="l">left</span> &gt; <span class="c">centre</span> &gt; <span class="r">right</span> &gt; <span class="s">stretched</span>. <span class="key">Right click</span>: back to automatic. <span class="key">Click a grey outline</span>: add it to the HUD.</p>
<p><span class="key">Space</span> pause / resume the game (edit the HUD on screen), <span class="key">S</span> save, <span class="key">drag</span> this panel to move it (<span class="key">P</span>: next corner), <span class="key">Esc</span> close. Saved overrides go to your settings folder; <span class="key">tools/hud_promote</span> moves them into the port.</p>
<div class="buttons"><button id="centerall">Centre all</button><button id="pause">Pause</button><button id="save">Save</button><button id="close">Close</button></div>
</div>
</body>
</rml>
)";

}  // namespace

// The ids are a contract with the editor's code: on_click acts on save, close, pause and
// centerall, mouse_down tells panel from list, and build_list gives up without list. The highlight
// hlbox is styled but absent from the body, so it must be added inside boxes before highlight_row
// can find it. Row widths are tied to the panel: swatch, label and select take 10 + 6 + 280 + 140
// = 436dp, row padding makes 444, and the scrollbar with its margin 458, which fits the 470dp of
// list mode but not the usual 420dp.
const std::string& hud_editor_page() {
    // Built from the literal on the first call and kept until the program ends, so callers may
    // hold the reference. C++ makes this initialisation happen once even when several threads call
    // at the same time.
    static const std::string page = kPage;
    // The same string goes to each caller, without a copy; it is const, so changes belong in the
    // loaded document and do not carry over to the next loading.
    return page;
}

}  // namespace lanterix::frontend
