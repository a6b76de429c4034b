// Input and events: phases, hover, focus, the keyboard's default action, the select control
// and wheel scrolling.
#include "tests/ui/ui_fixture.h"

namespace lanterix::ui::test {
namespace {

// Records "<name>:<event>:<phase>" for every event it sees.
struct Recorder : EventListener {
    std::string name;
    // Not owned. Several recorders write to one vector, so the order of entries across listeners
    // is recorded too.
    std::vector<std::string>* log;
    bool stop = false;
    Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void process_event(Event& e) override {
        const char* phase = e.phase() == EventPhase::capture  ? "capture"
                            : e.phase() == EventPhase::target ? "target"
                                                              : "bubble";
        log->push_back(name + ":" + e.type() + ":" + phase);
        // The entry is written before the stop, so a recorder that stops an event still shows up
        // in the log.
        if (stop) e.stop_propagation();
    }
};

// Layout shared by several tests. Only #inner takes the keyboard, #over and #ghost both overlap
// #outer, and #plain stands apart from the others. Moving a box changes the points used in the
// tests below.
const char* kBoxes = R"(<rml><head><style>
div { display: block; }
#outer { position: absolute; left: 0; top: 0; width: 200px; height: 200px; }
#inner { position: absolute; left: 50px; top: 50px; width: 50px; height: 50px; tab-index: auto; }
#over { position: absolute; left: 150px; top: 0; width: 100px; height: 100px; cursor: pointer; }
#ghost { position: absolute; left: 0; top: 150px; width: 300px; height: 50px; pointer-events: none; }
#plain { position: absolute; left: 300px; top: 0; width: 50px; height: 50px; }
</style></head><body>
<div id="outer"><div id="inner"/></div><div id="over"/><div id="ghost"/><div id="plain"/>
</body></rml>)";

// The move comes first because the button calls carry no position: they act on whatever the last
// move left under the mouse.
void click_at(Context& c, int x, int y, int button = 0) {
    c.process_mouse_move(x, y, 0);
    c.process_mouse_button_down(button, 0);
    c.process_mouse_button_up(button, 0);
}

TEST(Events, ClickRunsCaptureTargetAndBubblePhases) {
    Page page(400, 300);
    page.load(kBoxes);
    std::vector<std::string> log;
    // Capture and bubble recorders share a name on purpose; the phase at the end of each entry
    // tells them apart.
    Recorder doc_capture("doc", &log), doc_bubble("doc", &log), outer_capture("outer", &log),
        outer_bubble("outer", &log), inner("inner", &log);
    page.document->add_event_listener(EventId::click, &doc_capture, true);
    page.document->add_event_listener(EventId::click, &doc_bubble, false);
    page.get("outer")->add_event_listener(EventId::click, &outer_capture, true);
    page.get("outer")->add_event_listener(EventId::click, &outer_bubble, false);
    page.get("inner")->add_event_listener(EventId::click, &inner, false);
    // The point lies in #inner, which spans 50 to 100 both ways, so the event goes down through
    // the document and #outer and back up the same way.
    click_at(*page.context, 60, 60);
    EXPECT_EQ(log, (std::vector<std::string>{"doc:click:capture", "outer:click:capture",
                                             "inner:click:target", "outer:click:bubble",
                                             "doc:click:bubble"}));

    log.clear();
    // Stopping in the capture phase at #outer keeps the event from the target and from the whole
    // bubble phase, so only two entries remain.
    outer_capture.stop = true;
    click_at(*page.context, 60, 60);
    EXPECT_EQ(log, (std::vector<std::string>{"doc:click:capture", "outer:click:capture"}));

    // Pressed on one element and released on another: no click.
    log.clear();
    outer_capture.stop = false;
    page.context->process_mouse_move(60, 60, 0);
    page.context->process_mouse_button_down(0, 0);
    // The release lands on #outer, the parent of the pressed element. It has listeners, so the
    // empty log also shows that no click goes to the common ancestor.
    page.context->process_mouse_move(10, 10, 0);
    page.context->process_mouse_button_up(0, 0);
    EXPECT_TRUE(log.empty());
    page.document->remove_event_listener(EventId::click, &doc_capture, true);
    page.document->remove_event_listener(EventId::click, &doc_bubble, false);
}

TEST(Events, ParametersOfMouseEvents) {
    Page page(400, 300);
    page.load(kBoxes);
    struct Params : EventListener {
        // The starting value -9 differs from the fallback -1 used below, so a failure tells a
        // listener that never ran from an event without the parameter.
        int button = -9;
        float x = -9;
        void process_event(Event& e) override {
            // The type of the fallback picks the type read: an int for the button, a float for the
            // position.
            button = e.parameter("button", -1);
            x = e.parameter("mouse_x", -1.0f);
        }
    } params;
    page.document->add_event_listener(EventId::mousedown, &params, false);
    page.context->process_mouse_move(77, 60, 0);
    page.context->process_mouse_button_down(1, 0);
    EXPECT_EQ(params.button, 1);
    EXPECT_EQ(params.x, 77);
    page.document->remove_event_listener(EventId::mousedown, &params, false);
}

// Points in the kBoxes layout, with the id that should be under the mouse.
struct HitCase {
    const char* name;
    int x, y;
    const char* expected;  // id of the element hit, "" for none
};

void PrintTo(const HitCase& row, std::ostream* os) {
    *os << row.name;
}

class Hits : public ::testing::TestWithParam<HitCase> {};

TEST_P(Hits, TopmostElementTakesThePointer) {
    Page page(400, 300);
    page.load(kBoxes);
    page.context->process_mouse_move(GetParam().x, GetParam().y, 0);
    Element* hover = page.context->hover_element();
    // A null hover element and one without an id both compare as the empty string, so the last row
    // accepts the body, which has no id.
    EXPECT_EQ(hover ? hover->id() : std::string(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, Hits,
    ::testing::Values(HitCase{"child_over_parent", 60, 60, "inner"},
                      HitCase{"parent", 10, 10, "outer"},
                      // #over comes later in the document, so it lies above #outer.
                      HitCase{"later_sibling_on_top", 160, 10, "over"},
                      // #ghost ignores the pointer: what lies under it is hit.
                      HitCase{"pointer_events_none", 10, 160, "outer"},
                      HitCase{"empty_space_is_the_body", 390, 290, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Events, HoverChangesSendOutThenOverAndSetTheCursor) {
    Page page(400, 300);
    page.load(kBoxes);
    std::vector<std::string> log;
    Recorder doc("doc", &log);
    // Listening on the document in the capture phase sees the hover events of the elements below
    // it with a single recorder.
    page.document->add_event_listener(EventId::mouseover, &doc, true);
    page.document->add_event_listener(EventId::mouseout, &doc, true);
    page.context->process_mouse_move(60, 60, 0);
    page.context->process_mouse_move(61, 61, 0);  // same element: nothing
    page.context->process_mouse_move(160, 10, 0);
    // Three moves give three events. The first enters #inner, the second stays in it, and the
    // third sends the mouseout of #inner before the mouseover of #over.
    EXPECT_EQ(log, (std::vector<std::string>{"doc:mouseover:capture", "doc:mouseout:capture",
                                             "doc:mouseover:capture"}));
    EXPECT_TRUE(page.get("over")->is_hovered());
    EXPECT_FALSE(page.get("inner")->is_hovered());
    // The point 160,10 is also inside the box of #outer, but #over is its sibling and not its
    // child. Hover follows the element tree, not overlapping boxes.
    EXPECT_FALSE(page.get("outer")->is_hovered());
    ASSERT_FALSE(page.log.cursors.empty());
    EXPECT_EQ(page.log.cursors.back(), "pointer");
    // The recorder is declared after the page and so is destroyed before it; the listeners are
    // taken off while both still exist.
    page.document->remove_event_listener(EventId::mouseover, &doc, true);
    page.document->remove_event_listener(EventId::mouseout, &doc, true);
}

TEST(Events, FocusMovesAndIsSeenOnlyInTheCapturePhase) {
    Page page(400, 300);
    page.load(kBoxes);
    std::vector<std::string> log;
    // Both recorders would write "doc", so an event that bubbled would show as a
    // "doc:focus:bubble" entry in the log.
    Recorder capture("doc", &log), bubble("doc", &log);
    page.document->add_event_listener(EventId::focus, &capture, true);
    page.document->add_event_listener(EventId::focus, &bubble, false);
    page.document->add_event_listener(EventId::blur, &capture, true);

    // #plain has no tab-index, yet a direct call may focus it. The argument true makes the focus
    // visible, whereas focus gained by a mouse press is not.
    ASSERT_TRUE(page.get("plain")->focus(true));
    EXPECT_EQ(page.context->focus_element(), page.get("plain"));
    EXPECT_TRUE(page.context->focus_visible());
    // A press on an element that takes the keyboard moves the focus to it.
    click_at(*page.context, 60, 60);
    EXPECT_EQ(page.context->focus_element(), page.get("inner"));
    EXPECT_FALSE(page.context->focus_visible());
    // The old element's blur comes before the new element's focus. The log is compared before the
    // last click, whose own blur would add another entry.
    EXPECT_EQ(log, (std::vector<std::string>{"doc:focus:capture", "doc:blur:capture",
                                             "doc:focus:capture"}));
    // Pressing where nothing takes the keyboard leaves nothing focused.
    click_at(*page.context, 10, 10);
    // #outer lies under 10,10 and has no tab-index, so the press clears the focus instead of
    // leaving it on #inner.
    EXPECT_EQ(page.context->focus_element(), nullptr);
    page.document->remove_event_listener(EventId::focus, &capture, true);
    page.document->remove_event_listener(EventId::focus, &bubble, false);
    page.document->remove_event_listener(EventId::blur, &capture, true);
}

// One key pressed and released while the element with the id in focused has the focus; clicks
// tells whether a click must follow.
struct KeyCase {
    const char* name;
    const char* focused;
    KeyIdentifier key;
    bool clicks;
};

void PrintTo(const KeyCase& row, std::ostream* os) {
    *os << row.name;
}

class DefaultAction : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DefaultAction, ReturnAndSpaceClickAFocusedElementThatTakesTheKeyboard) {
    const KeyCase& c = GetParam();
    Page page(400, 300);
    page.load(kBoxes);
    struct Clicks : EventListener {
        std::vector<float> mouse_x;
        void process_event(Event& e) override { mouse_x.push_back(e.parameter("mouse_x", -1.0f)); }
    } clicks;
    page.document->add_event_listener(EventId::click, &clicks, false);
    // No box lies under 333,222, so a click that reaches the listener was caused by the key and
    // not by an element under the mouse.
    page.context->process_mouse_move(333, 222, 0);
    page.get(c.focused)->focus(true);
    page.context->process_key_down(c.key, 0);
    page.context->process_key_up(c.key, 0);
    if (c.clicks) {
        // One entry means that the press and the release together make one click. It carries the
        // mouse's last position, 333, although the focused #inner lies elsewhere.
        EXPECT_EQ(clicks.mouse_x, std::vector<float>{333});
    } else {
        EXPECT_TRUE(clicks.mouse_x.empty());
    }
    page.document->remove_event_listener(EventId::click, &clicks, false);
}

// The last two rows each change one condition of the first: another key on #inner, or the same key
// on #plain, which can hold the focus but has no tab-index.
INSTANTIATE_TEST_SUITE_P(Keys, DefaultAction,
                         ::testing::Values(KeyCase{"return", "inner", KI_RETURN, true},
                                           KeyCase{"keypad_enter", "inner", KI_NUMPADENTER, true},
                                           KeyCase{"space", "inner", KI_SPACE, true},
                                           KeyCase{"other_key", "inner", KI_A, false},
                                           KeyCase{"no_tab_index", "plain", KI_RETURN, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Events, KeyDownCarriesItsIdentifierAndStoppingItCancelsTheDefault) {
    Page page(400, 300);
    page.load(kBoxes);
    struct Keys : EventListener {
        int key = -1;
        int clicks = 0;
        void process_event(Event& e) override {
            if (e.id() == EventId::click) {
                ++clicks;
                return;
            }
            key = e.parameter("key_identifier", 0);
            // The listener sits on the document in the bubble phase, near the end of the event's
            // path. The default action has to wait until the event has run its course, or this
            // stop would come too late.
            e.stop_propagation();
        }
    } keys;
    page.document->add_event_listener(EventId::keydown, &keys, false);
    page.document->add_event_listener(EventId::click, &keys, false);
    page.get("inner")->focus(true);
    page.context->process_key_down(KI_RETURN, 0);
    // Fixes the number behind KI_RETURN, which handlers receive as a plain int in key_identifier.
    EXPECT_EQ(keys.key, 72);
    EXPECT_EQ(keys.clicks, 0);
    page.document->remove_event_listener(EventId::keydown, &keys, false);
    page.document->remove_event_listener(EventId::click, &keys, false);
}

// The select is 22 px tall and each option 20 px; the click positions below are worked out from
// these heights.
const char* kSelect = R"(<rml><head><style>
select { width: 140px; height: 22px; }
selectvalue { height: 18px; }
selectarrow { width: 16px; height: 20px; }
option { display: block; height: 20px; }
</style></head><body>
<select id="s"><option value="auto">Automatic</option><option value="left" selected="selected">Left</option>
<option value="right">Right</option></select>
</body></rml>)";

TEST(Select, ChoosingAnOptionSendsChangeWithItsValue) {
    Page page(400, 300);
    page.load(kSelect);
    Element* s = page.get("s");
    // Before any input the value comes from the option marked selected, not from the first one.
    EXPECT_EQ(s->value(), "left");
    std::vector<std::string> values;
    struct Change : EventListener {
        std::vector<std::string>* values;
        void process_event(Event& e) override {
            // No option has the value "?", so an event without the parameter would stand out in
            // the list.
            values->push_back(e.parameter("value", std::string("?")));
        }
    } change;
    change.values = &values;
    page.document->add_event_listener(EventId::change, &change, false);

    // The drop box opens below the select on a click and lists the options.
    click_at(*page.context, 10, 10);
    Element* right = s->query_selector("option");
    ASSERT_NE(right, nullptr);
    std::vector<Element*> options = s->query_selector_all("option");
    ASSERT_EQ(options.size(), 3u);
    // The drop box starts at the select's lower edge, 22, and two options of 20 px come before
    // this one, so its top is at 62.
    EXPECT_EQ(options[2]->absolute_top(), 22 + 40);
    // A y of 67 falls in the third option, which spans 62 to 82.
    click_at(*page.context, 10, 22 + 45);
    EXPECT_EQ(values, std::vector<std::string>{"right"});
    EXPECT_EQ(s->value(), "right");
    // Closed again: the option is no longer there to click.
    click_at(*page.context, 10, 22 + 45);
    EXPECT_EQ(values.size(), 1u);

    s->set_value("auto");
    s->set_value("auto");     // unchanged: no event
    s->set_value("missing");  // no such option: nothing
    // Setting the value from code sends change just as a click does, but only when the value
    // really changes: three calls add one entry.
    EXPECT_EQ(values, (std::vector<std::string>{"right", "auto"}));
    EXPECT_EQ(s->value(), "auto");
    page.document->remove_event_listener(EventId::change, &change, false);
}

// One placement of the select in a view of a given height, and where its drop box must end up.
struct DropCase {
    const char* name;
    int view_height;
    int select_top;
    float drop_top;  // top of the drop box's border box once open
};

void PrintTo(const DropCase& row, std::ostream* os) {
    *os << row.name;
}

class DropBox : public ::testing::TestWithParam<DropCase> {};

// The drop box is 66 px tall: three options of 20 px, 2 px of padding and 1 px of border above
// and below; the select is 22 px tall.
TEST_P(DropBox, OpensWhereItStaysInsideTheView) {
    const DropCase& c = GetParam();
    Page page(300, c.view_height);
    page.load(std::string(R"(<rml><head><style>
select { position: absolute; left: 10px; width: 140px; height: 22px; }
selectvalue { height: 18px; }
selectarrow { width: 16px; height: 20px; }
selectbox { padding: 2px 0; border: 1px #5a6a90; }
option { display: block; height: 20px; }
</style></head><body>
<select id="s" data-li="0" style="top: )") +
              std::to_string(c.select_top) + R"(px"><option value="auto">Automatic</option>
<option value="left" selected>Left</option><option value="right">Right</option></select>
</body></rml>)");
    Element* s = page.get("s");
    // An option marked selected without a value is the choice.
    EXPECT_EQ(s->value(), "left");
    EXPECT_EQ(s->query_selector("selectvalue")->inner_text(), "Left");
    // The streamed part is evaluated only when the check fails, that is when there is a message,
    // so messages[0] is not read from an empty list.
    EXPECT_TRUE(page.log.messages.empty()) << page.log.messages[0];

    click_at(*page.context, 20, c.select_top + 5);
    Element* drop = s->query_selector("selectbox");
    // Opening the box changes the layout, so it is brought up to date before positions and sizes
    // are read.
    page.context->update();
    ASSERT_EQ(drop->computed_style().display, Display::block);
    // The open box lies over the page: the select keeps its own place and its height of 22.
    EXPECT_EQ(page.rect("s"), (RectF{10, float(c.select_top), 140, 22}));
    EXPECT_EQ(drop->absolute_offset().y, c.drop_top);
    EXPECT_EQ(drop->box_size().y, 66);
    std::vector<Element*> options = s->query_selector_all("option");
    ASSERT_EQ(options.size(), 3u);
    // The first option starts 3 px down, after 1 px of border and 2 px of padding, and the others
    // follow in steps of 20.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(options[i]->absolute_top(), c.drop_top + 3 + 20 * i);
    // Where it is drawn, it takes the click.
    click_at(*page.context, 20, int(c.drop_top) + 3 + 40 + 10);
    EXPECT_EQ(s->value(), "right");
}

// Below is tried first: 20 + 22 = 42, and 42 + 66 fits in 300. From 250 the box would end at 338,
// so it opens upward at 184. In a view of 100 with the select at 40 there are 40 px above and 38
// below, so it goes up and is moved from -26 to 0. At 20 there are 58 px below, and the box is
// moved up from 42 to 34.
INSTANTIATE_TEST_SUITE_P(
    Room, DropBox,
    ::testing::Values(DropCase{"room_below", 300, 20, 42},
                      DropCase{"near_the_bottom_opens_upward", 300, 250, 250 - 66},
                      // Room on neither side: on the side with more, moved into the view.
                      DropCase{"more_room_above", 100, 40, 0},
                      DropCase{"more_room_below", 100, 20, 100 - 66}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scrolling, WheelScrollsTheContainerUnderTheMouse) {
    Page page(400, 300);
    std::string items;
    // Ten items of 30 px make 300 px in a list of 100 px, so the furthest scroll position is 200.
    for (int i = 0; i < 10; ++i) items += "<div class='item'/>";
    page.load(
        "<rml><head><style>div { display: block; } body { line-height: 10px; }"
        "#list { height: 100px; overflow-y: auto; } .item { height: 30px; }"
        "scrollbarvertical { width: 8px; }</style></head><body><div id='list'>" +
        items + "</div></body></rml>");
    Element* list = page.get("list");
    page.context->process_mouse_move(20, 20, 0);
    page.context->process_mouse_wheel(1, 0);  // three lines of 10 px
    EXPECT_EQ(list->scroll_top(), 30);
    page.context->process_mouse_wheel(-2, 0);  // clamped at the top
    EXPECT_EQ(list->scroll_top(), 0);
    page.context->process_mouse_wheel(100, 0);  // clamped at the bottom
    EXPECT_EQ(list->scroll_top(), 200);
    page.context->process_mouse_move(20, 250, 0);  // outside the list: nothing scrolls
    // Over the list this turn would have scrolled it back from 200 to 170, so an unchanged 200
    // shows that the wheel went elsewhere.
    page.context->process_mouse_wheel(-1, 0);
    EXPECT_EQ(list->scroll_top(), 200);
}

// A list of 400 px of items in a view of 100 px: the thumb is 25 px tall and travels 75 px
// over 300 px of scrolling, 4 px for every pixel it moves.
const char* kScrollingList = R"(<rml><head><style>
div { display: block; }
#list { height: 100px; overflow-y: auto; }
.item { height: 40px; tab-index: auto; }
scrollbarvertical { width: 10px; }
</style></head><body><div id="list">
<div class="item" id="i0"/><div class="item"/><div class="item"/><div class="item"/>
<div class="item"/><div class="item"/><div class="item"/><div class="item"/>
<div class="item"/><div class="item"/>
</div></body></rml>)";

// Keeps only the type of each event, for checks that the page saw nothing or saw exactly one
// click.
struct Counter : EventListener {
    std::vector<std::string> seen;
    void process_event(Event& e) override { seen.push_back(e.type()); }
};

TEST(Scrolling, TheThumbFollowsTheMouseWhileDragged) {
    Page page(400, 300);
    page.load(kScrollingList);
    Element* list = page.get("list");
    // The bar sits at the right edge of the 400 px view, from 390 to 400. Later points with x 395
    // are meant to hit it.
    ASSERT_EQ(list->box().track, (RectF{390, 0, 10, 100}));
    ASSERT_EQ(list->box().bar, (RectF{390, 0, 10, 25}));
    Counter events;
    for (EventId id : {EventId::mousedown, EventId::mouseup, EventId::click})
        page.document->add_event_listener(id, &events, false);
    // The items take the keyboard, so a press that reached the page could move or clear this
    // focus; it is checked again after the drag.
    page.get("i0")->focus(true);

    page.context->process_mouse_move(395, 10, 0);
    page.context->process_mouse_button_down(0, 0);  // taken 10 px below the thumb's top
    // The mouse has moved 15 px since the press, and 15 times 4 is 60.
    page.context->process_mouse_move(395, 25, 0);
    EXPECT_EQ(list->scroll_top(), 60);
    EXPECT_EQ(list->box().bar, (RectF{390, 15, 10, 25}));
    // Once taken, the thumb follows the mouse even when it is off the bar; the position is held at
    // the end of the range, 300.
    page.context->process_mouse_move(300, 500, 0);  // past the end, and off the bar
    EXPECT_EQ(list->scroll_top(), 300);
    page.context->process_mouse_move(395, -40, 0);
    EXPECT_EQ(list->scroll_top(), 0);
    // The distance counts from where the thumb was taken, not from the last move: 31 - 10 = 21 px,
    // and 21 times 4 is 84. The overshoot of the two moves before leaves no trace.
    page.context->process_mouse_move(395, 31, 0);
    EXPECT_EQ(list->scroll_top(), 84);
    page.context->process_mouse_button_up(0, 0);
    page.context->process_mouse_move(395, 60, 0);  // released: the thumb stays
    EXPECT_EQ(list->scroll_top(), 84);
    // The page saw nothing of it, and the focus stayed.
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(page.context->focus_element(), page.get("i0"));
    for (EventId id : {EventId::mousedown, EventId::mouseup, EventId::click})
        page.document->remove_event_listener(id, &events, false);
}

TEST(Scrolling, AClickOnTheTrackStepsAPageTowardIt) {
    Page page(400, 300);
    page.load(kScrollingList);
    Element* list = page.get("list");
    Counter events;
    page.document->add_event_listener(EventId::click, &events, false);
    // A page is the list's visible height, 100 px. The thumb moves down 25 px with each step, to
    // 25, 50 and 75, so y 95 is still below it at each of the three clicks.
    for (float expected : {100.0f, 200.0f, 300.0f}) {
        click_at(*page.context, 395, 95);  // below the thumb
        EXPECT_EQ(list->scroll_top(), expected);
    }
    // At the end the thumb spans 75 to 100 and now covers y 95, so the next click there lands on
    // the thumb itself.
    EXPECT_EQ(list->box().bar, (RectF{390, 75, 10, 25}));
    click_at(*page.context, 395, 95);  // on the thumb now: nothing moves
    EXPECT_EQ(list->scroll_top(), 300);
    click_at(*page.context, 395, 5);  // above it
    EXPECT_EQ(list->scroll_top(), 200);
    EXPECT_TRUE(events.seen.empty());
    // Beside the bar the items take their clicks as before.
    click_at(*page.context, 100, 5);
    EXPECT_EQ(events.seen, std::vector<std::string>{"click"});
    page.document->remove_event_listener(EventId::click, &events, false);
}

TEST(Events, ReplacedMarkupForgetsTheHoveredAndFocusedElements) {
    Page page(400, 300);
    page.load(
        "<rml><head><style>div { display: block; height: 50px; tab-index: auto; }</style></head>"
        "<body><div id='page'><div id='a'>x</div></div></body></rml>");
    page.context->process_mouse_move(10, 10, 0);
    page.get("a")->focus(true);
    // Both references have to point at #a before the markup is replaced, or the checks that follow
    // would prove nothing.
    ASSERT_EQ(page.context->hover_element(), page.get("a"));
    page.get("page")->set_inner_rml("<div id='b'>y &amp; z&#160;w</div>");
    // The focus is gone as soon as the markup is replaced, without waiting for an update, because
    // the element it pointed to is no longer in the page.
    EXPECT_EQ(page.context->focus_element(), nullptr);
    page.context->update();
    // No new mouse move is sent: the update looks again at the last position, 10,10, and finds the
    // element that has taken the place of #a.
    EXPECT_EQ(page.context->hover_element(), page.get("b"));
    EXPECT_EQ(page.get("b")->inner_text(), "y & z\u00a0w");
}

TEST(Events, AHandlerMayReplaceThePageItsEventCameFrom) {
    Page page(400, 300);
    page.load(
        "<rml><head><style>div { display: block; height: 50px; }</style></head>"
        "<body><div id='page'><div id='a'>x</div></div></body></rml>");
    struct Rebuild : EventListener {
        // Points at #page, whose children alone are replaced, so it stays usable in both calls.
        Element* page;
        int calls = 0;
        void process_event(Event&) override {
            ++calls;
            page->set_inner_rml("<div id='b'>new</div>");
        }
    } rebuild;
    rebuild.page = page.get("page");
    // The first call removes the very element the event was sent to, while the event still has to
    // travel on to the document.
    page.get("a")->add_event_listener(EventId::click, &rebuild, false);
    page.document->add_event_listener(EventId::click, &rebuild, false);
    click_at(*page.context, 10, 10);
    EXPECT_EQ(rebuild.calls, 2);  // the target, then the document as the event bubbles on
    EXPECT_NE(page.get("b"), nullptr);
    // The document outlives the replaced markup, so its listener is taken off by hand before the
    // document is unloaded.
    page.document->remove_event_listener(EventId::click, &rebuild, false);
    page.context->unload_document(page.document);
    EXPECT_TRUE(page.context->documents().empty());
}

}  // namespace
}  // namespace lanterix::ui::test
