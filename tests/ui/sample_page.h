#pragma once

// A small settings page that uses most of the library: the same page is drawn through both
// back ends and by the benchmark.

#include <string>

namespace lanterix::ui::test {

inline const char* kSampleStyle = R"(
body { width: 100%; height: 100%; font-family: Inter; font-size: 16dp; color: #e8ecf4; background-color: #101522ff; }
#panel { position: absolute; left: 40dp; top: 30dp; width: 600dp; padding: 10dp; background-color: #1a2236e0; border: 2px #5a6a90; }
h1 { font-size: 24dp; margin-bottom: 8dp; }
.row { display: flex; align-items: center; height: 32dp; padding: 0 8dp; border-bottom: 1px #ffffff20; }
.row:hover { background-color: #ffffff18; }
.label { display: block; width: 300dp; }
.value { display: inline-block; padding: 2dp 10dp; background-color: #2c3a5cff; }
.sel { background-color: #4aa3ffff; color: #0b0f18; }
#list { max-height: 200dp; overflow-y: auto; margin-top: 8dp; }
scrollbarvertical { width: 10dp; margin-left: 4dp; }
scrollbarvertical slidertrack { background-color: #ffffff12; }
scrollbarvertical sliderbar { background-color: #5a6a90; min-height: 24dp; }
#note { position: absolute; right: 20dp; bottom: 20dp; width: 300dp; font-size: 13dp; color: #9fb3d9; }
)";

// `rows` rows of a label and three choices: the content of #list.
inline std::string sample_rows(int rows) {
    std::string rml;
    for (int i = 0; i < rows; ++i) {
        std::string n = std::to_string(i);
        rml += "<div class=\"row\" id=\"r" + n + "\"><span class=\"label\">Setting number " + n +
               " with a longer name</span><span class=\"value sel\">Off</span><span "
               "class=\"value\">On</span>"
               "<span class=\"value\">Auto</span></div>";
    }
    return rml;
}

// The page with `rows` rows.
inline std::string sample_page(int rows) {
    std::string rml = "<rml><head><style>";
    rml += kSampleStyle;
    rml += "</style></head><body><div id=\"panel\"><h1>Settings &amp; more</h1><div id=\"list\">";
    rml += sample_rows(rows);
    rml +=
        "</div></div><div id=\"note\">Changes apply when you press <b>Apply</b>; some take effect "
        "the next time the game starts.</div></body></rml>";
    return rml;
}

}  // namespace lanterix::ui::test
