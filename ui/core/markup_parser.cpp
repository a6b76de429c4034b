/*
 * Turns markup text into a flat vector of nodes linked by index, in one forward pass that notes
 * mistakes and reads on. Plain characters and replaced entities gather in a pending text buffer; a
 * tag, comment or declaration first flushes that buffer into a text node, so siblings keep their
 * source order. A stack of open elements, with the root at the bottom, decides the parent of each
 * new node. An element whose start tag was malformed is still stacked, so that its content and end
 * tag have somewhere to go, and is unlinked when it closes. The result is moved out at the end, so
 * a parser serves one run.
 */
#include "ui/core/markup_parser.h"

#include <algorithm>

#include "ui/text/utf8.h"

namespace lanterix::ui {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes outside ASCII do not count, so read_name stops at them; attribute names follow a looser
// rule of their own.
bool is_name_char(char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}

// Changes ASCII capitals only, so the bytes of a UTF-8 sequence pass through untouched.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// These elements are never put on the stack, so they need no end tag. close() uses the same list
// to pass over an end tag for one of them without a note.
bool is_void(std::string_view name) {
    return name == "br" || name == "hr" || name == "img" || name == "input" || name == "link" ||
           name == "meta";
}

bool is_raw_text(std::string_view name) {
    return name == "style" || name == "script";
}

// Finds `what` at or after `from`, ignoring ASCII case; npos when absent.
size_t find_ignoring_case(std::string_view text, std::string_view what, size_t from) {
    // Only the text is lowered while comparing, so `what` must already be lower case. An empty
    // `what` counts as absent instead of matching everywhere.
    if (what.empty() || text.size() < what.size()) return std::string_view::npos;
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < what.size() && lower(text[i + j]) == what[j]) ++j;
        if (j == what.size()) return i;
    }
    return std::string_view::npos;
}

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {
        // A guess of one node per 24 bytes, to save reallocations: 240 bytes reserve 11 nodes. A
        // wrong guess costs time or memory, not correctness.
        tree_.nodes.reserve(text.size() / 24 + 1);
        // The root has an empty name, so is_text() is true of it as well; code that walks the tree
        // should start from its children.
        tree_.nodes.emplace_back();
        // The root's entry stays for the whole run, which is why stack_.back() can be used without
        // a check. Loops that pop stop when one entry is left.
        stack_.push_back(Open{0, -1, 0, false});
    }

    MarkupTree run() {
        // A UTF-8 byte order mark is stepped over, not cut off, so problem offsets still count its
        // three bytes.
        if (s_.substr(0, 3) == "\xef\xbb\xbf") pos_ = 3;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '<') {
                markup();
            } else if (c == '&') {
                entity(text_, s_.size());
            } else if (c == '\r') {
                text_ += '\n';
                // "\r\n" and a lone "\r" both give one "\n": "a\r\nb" becomes "a\nb".
                pos_ += pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n' ? 2 : 1;
            } else {
                // The character at pos_ is already known to be ordinary, so the scan starts one
                // further on and takes the whole run at once.
                size_t end = pos_ + 1;
                while (end < s_.size() && s_[end] != '<' && s_[end] != '&' && s_[end] != '\r')
                    ++end;
                text_.append(s_.substr(pos_, end - pos_));
                pos_ = end;
            }
        }
        // Text at the very end has to be flushed while its parent is still on the stack; after the
        // pops it would land under the root.
        flush_text();
        while (stack_.size() > 1) pop_unclosed();
        return std::move(tree_);
    }

private:
    struct Open {
        // An index and not a pointer, because appending to the node vector can move the nodes.
        int32_t node;
        int32_t previous_last;  // the parent's last child before this node was added
        size_t offset;
        bool broken;  // its start tag was malformed: dropped, with its content, when it closes
    };

    // Problems are kept in the order they are noticed, which need not be the order of their
    // offsets. In "<p>a & b" the "&" at byte 5 is noted first and the unclosed element at byte 0
    // last.
    void note(size_t offset, std::string what) {
        tree_.problems.push_back(MarkupProblem{offset, std::move(what)});
    }

    std::string name_of(const Open& open) const {
        return printable(tree_.nodes[size_t(open.node)].name);
    }

    // Adds a node as the last child of the innermost open element. It does not open the node;
    // start_tag pushes the stack entry itself.
    int32_t append(MarkupNode node) {
        int32_t parent = stack_.back().node;
        auto index = int32_t(tree_.nodes.size());
        tree_.nodes.push_back(std::move(node));
        // Taken after push_back, since that may reallocate and leave an earlier reference
        // dangling.
        MarkupNode& p = tree_.nodes[size_t(parent)];
        if (p.last_child < 0) {
            p.first_child = index;
        } else {
            tree_.nodes[size_t(p.last_child)].next_sibling = index;
        }
        p.last_child = index;
        return index;
    }

    // Takes a node that is its parent's last child out of the tree again.
    void unlink_last(int32_t parent, int32_t previous_last) {
        // Everything added since the node was opened went below it, so it is still the last child
        // and restoring the old link is enough. The node itself stays in the vector, unreachable
        // by links, so other indices keep their meaning. With children 1 and 4, dropping 4 sets
        // last_child to 1 and clears the next_sibling of 1.
        MarkupNode& p = tree_.nodes[size_t(parent)];
        p.last_child = previous_last;
        if (previous_last < 0) {
            p.first_child = -1;
        } else {
            tree_.nodes[size_t(previous_last)].next_sibling = -1;
        }
    }

    void pop() {
        Open open = stack_.back();
        stack_.pop_back();
        // The entry is gone from the stack by now, so back() is the parent.
        if (open.broken) unlink_last(stack_.back().node, open.previous_last);
    }

    // Closes an element whose end tag is missing; its content stays.
    void pop_unclosed() {
        // A broken element was reported with its start tag.
        if (!stack_.back().broken)
            note(stack_.back().offset, "<" + name_of(stack_.back()) + "> is not closed");
        pop();
    }

    void flush_text() {
        // Without this check, tags that directly follow each other would get empty text nodes
        // between them.
        if (text_.empty()) return;
        MarkupNode node;
        node.text = std::move(text_);
        // A moved-from string has unspecified contents, so it is emptied before it is used again.
        text_.clear();
        append(std::move(node));
    }

    // At "&": appends the character it names, or the "&" itself when it names none; the
    // entity ends before `limit`.
    void entity(std::string& out, size_t limit) {
        size_t start = pos_;
        // The scan takes at most 11 characters after the "&", so a stray one does not search far
        // for its ";". For "&amp;" at byte 0 it stops at 4, the name is "amp" and reading goes on
        // at 5.
        size_t end = start + 1;
        while (end < limit && end - start < 12 && (is_name_char(s_[end]) || s_[end] == '#')) ++end;
        if (end >= limit || s_[end] != ';' || end == start + 1) {
            // Only the "&" is consumed, and what follows is read again as ordinary text. "&;" ends
            // here too, so the name is not empty further down.
            note(start, "'&' that starts no entity (write &amp;)");
            out += '&';
            ++pos_;
            return;
        }
        std::string_view name = s_.substr(start + 1, end - start - 1);
        pos_ = end + 1;
        if (name == "amp") {
            out += '&';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name[0] == '#') {
            // "&#x41;" has the digits "41", which give 4 * 16 + 1 = 65, an "A"; "&#65;" reaches
            // the same value in base ten.
            bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t value = 0;
            bool ok = !digits.empty();
            for (char c : digits) {
                int d = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                // Testing the value before the next multiplication keeps it within 32 bits, as
                // 0x10ffff * 16 + 15 still fits. A last digit that takes it over the limit is
                // caught by the check after the loop.
                if (d < 0 || value > 0x10ffff) {
                    ok = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + uint32_t(d);
            }
            // Zero, surrogates and values beyond Unicode's last code point are refused; the
            // reference then stays in the text as it was written.
            ok = ok && value != 0 && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
            if (ok) {
                append_utf8(out, char32_t(value));
            } else {
                note(start, "bad character reference '&" + printable(name) + ";'");
                out.append(s_.substr(start, end + 1 - start));
            }
        } else {
            note(start, "unknown entity '&" + printable(name) + ";'");
            out.append(s_.substr(start, end + 1 - start));
        }
    }

    // Skips past `terminator`; false, at the end of the text, when it never comes.
    bool skip_past(std::string_view terminator) {
        // Callers first move pos_ past the opening characters, so these cannot serve as the end as
        // well: "<!-->" does not close itself.
        size_t end = s_.find(terminator, pos_);
        if (end == std::string_view::npos) {
            pos_ = s_.size();
            return false;
        }
        pos_ = end + terminator.size();
        return true;
    }

    void markup() {
        size_t start = pos_;
        char next = start + 1 < s_.size() ? s_[start + 1] : '\0';
        if (next == '!') {
            // The flush splits text around a comment: "a<!--x-->b" gives two text nodes, which
            // text_of joins again.
            flush_text();
            if (s_.substr(start, 4) == "<!--") {
                pos_ = start + 4;
                if (!skip_past("-->")) note(start, "comment is not closed");
            } else if (s_.substr(start, 9) == "<![CDATA[") {
                pos_ = start + 9;
                size_t end = s_.find("]]>", pos_);
                if (end == std::string_view::npos) {
                    note(start, "CDATA section is not closed");
                    end = s_.size();
                }
                // Copied as it stands, with neither entities nor line ends replaced. The flushes
                // before and after make it a text node of its own.
                text_.append(s_.substr(pos_, end - pos_));
                // In an unclosed section `end` is already the size of the text, so adding 3 has to
                // be capped.
                pos_ = std::min(s_.size(), end + 3);
                flush_text();
            } else {
                pos_ = start + 2;
                if (!skip_past(">")) note(start, "declaration is not closed");
            }
        } else if (next == '?') {
            flush_text();
            pos_ = start + 2;
            if (!skip_past("?>")) note(start, "processing instruction is not closed");
        } else if (next == '/' && start + 2 < s_.size() && is_letter(s_[start + 2])) {
            flush_text();
            end_tag();
        } else if (is_letter(next)) {
            flush_text();
            start_tag();
        } else {
            note(start, "'<' that starts no tag (write &lt;)");
            // The pending text is not flushed here, so "a < b" stays one text node. A "<" at the
            // very end comes here as well, through the '\0' above.
            text_ += '<';
            ++pos_;
        }
    }

    // Both callers are reached only when a letter follows, so the name is not empty; an element
    // without a name would pass for text.
    std::string read_name() {
        std::string name;
        while (pos_ < s_.size() && is_name_char(s_[pos_])) name += lower(s_[pos_++]);
        return name;
    }

    void end_tag() {
        size_t start = pos_;
        pos_ += 2;
        std::string name = read_name();
        while (pos_ < s_.size() && s_[pos_] != '>' && s_[pos_] != '<') ++pos_;
        // Whatever stands between the name and ">" is skipped. Stopping at "<" as well keeps a
        // missing ">" from swallowing the next tag: "</b<i>" still closes b and then opens i.
        if (pos_ < s_.size() && s_[pos_] == '>') {
            ++pos_;
        } else {
            note(start, "end tag </" + printable(name) + "> is not closed");
        }
        close(name, start);
    }

    // Searches from the innermost open element outwards and leaves out the root at index 0, so 0
    // can mean that nothing matched. In "<ul><li>a</ul>" the match is 1; li at 2 is popped with a
    // note, then ul.
    void close(const std::string& name, size_t offset) {
        size_t match = 0;
        for (size_t i = stack_.size(); i-- > 1;) {
            if (tree_.nodes[size_t(stack_[i].node)].name == name) {
                match = i;
                break;
            }
        }
        if (match == 0) {
            // "</br>" after "<br>" closes nothing and harms nothing.
            if (!is_void(name)) note(offset, "end tag </" + printable(name) + "> closes nothing");
            return;
        }
        while (stack_.size() - 1 > match) pop_unclosed();
        pop();
    }

    void start_tag() {
        size_t start = pos_;
        ++pos_;
        MarkupNode node;
        node.name = read_name();
        bool self_closing = false, closed = false, broken = false;
        std::string problem;
        while (!closed && !broken) {
            while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
            // pos_ stays on the "<", so the next tag is read normally.
            if (pos_ >= s_.size() || s_[pos_] == '<') {
                broken = true;
                problem = "start tag <" + printable(node.name) + "> has no '>'";
                break;
            }
            char c = s_[pos_];
            if (c == '>') {
                ++pos_;
                closed = true;
            } else if (c == '/') {
                // A slash counts only directly before ">"; elsewhere in the tag it is skipped like
                // a blank.
                ++pos_;
                if (pos_ < s_.size() && s_[pos_] == '>') {
                    ++pos_;
                    self_closing = closed = true;
                }
            } else if (!attribute(node, problem)) {
                // pos_ stays where reading failed, so the rest of the tag is read as content. For
                // an element that is stacked below, that content disappears with it when it
                // closes.
                broken = true;
            }
        }
        if (broken) note(start, problem + "; the element is left out");
        if (self_closing || is_void(node.name)) {
            if (!broken) append(std::move(node));
            return;
        }
        if (is_raw_text(node.name)) {
            raw_text(std::move(node), start, broken);
            return;
        }
        // Has to be read before append, which overwrites last_child with the new node.
        int32_t previous_last = tree_.nodes[size_t(stack_.back().node)].last_child;
        int32_t index = append(std::move(node));
        stack_.push_back(Open{index, previous_last, start, broken});
    }

    // Reads one attribute at pos_; false with a problem when the tag cannot be read on.
    bool attribute(MarkupNode& node, std::string& problem) {
        size_t name_start = pos_;
        while (pos_ < s_.size() && !is_space(s_[pos_]) && s_[pos_] != '/' && s_[pos_] != '>' &&
               s_[pos_] != '=' && s_[pos_] != '<' && s_[pos_] != '"' && s_[pos_] != '\'')
            ++pos_;
        std::string name;
        for (size_t i = name_start; i < pos_; ++i) name += lower(s_[i]);
        // start_tag has dealt with blanks, "/", ">", "<" and the end of the text, so an empty name
        // means that a quote or "=" stands here.
        if (name.empty()) {
            problem = "unexpected '" + printable(s_.substr(pos_, 1)) + "' in <" +
                      printable(node.name) + ">";
            return false;
        }
        size_t after_name = pos_;
        while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
        std::string value;
        if (pos_ < s_.size() && s_[pos_] == '=') {
            ++pos_;
            while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
            char quote = pos_ < s_.size() ? s_[pos_] : '\0';
            if (quote == '"' || quote == '\'') {
                size_t close = ++pos_;
                while (close < s_.size() && s_[close] != quote && s_[close] != '<') ++close;
                // A quoted value may not contain a bare "<". A forgotten quote therefore ends at
                // the next tag instead of at some quote far below, and a wanted "<" has to be
                // written as an entity.
                if (close >= s_.size() || s_[close] != quote) {
                    problem = "attribute '" + printable(name) + "' of <" + printable(node.name) +
                              "> has no closing quote";
                    pos_ = close;
                    return false;
                }
                value = attribute_value(close);
                pos_ = close + 1;
            } else {
                size_t end = pos_;
                while (end < s_.size() && !is_space(s_[end]) && s_[end] != '>' && s_[end] != '<')
                    ++end;
                // "src=a.png/>" ends the tag; the slash is not part of the value.
                if (end > pos_ && end < s_.size() && s_[end] == '>' && s_[end - 1] == '/') --end;
                value = attribute_value(end);
                pos_ = end;
            }
        } else {
            pos_ = after_name;
        }
        // Repeated names are all kept in order; the lookup decides which one counts.
        node.attributes.emplace_back(std::move(name), std::move(value));
        return true;
    }

    // The value from pos_ up to `end`, entities replaced and line ends and tabs as blanks.
    std::string attribute_value(size_t end) {
        std::string value;
        while (pos_ < end) {
            char c = s_[pos_];
            if (c == '&') {
                // Passing `end` keeps an entity from reaching over the closing quote for its ";".
                entity(value, end);
            } else if (c == '\r' && pos_ + 1 < end && s_[pos_ + 1] == '\n') {
                value += ' ';
                pos_ += 2;
            } else {
                // Only characters written directly become blanks; a line feed written as "&#10;"
                // goes through entity() and stays one.
                value += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
                ++pos_;
            }
        }
        return value;
    }

    // style and script: everything up to their end tag is their text.
    void raw_text(MarkupNode node, size_t start, bool broken) {
        // The name was lowered by read_name, as find_ignoring_case requires.
        std::string end_tag = "</" + node.name;
        size_t end = find_ignoring_case(s_, end_tag, pos_);
        if (end == std::string_view::npos) {
            note(start, "<" + printable(node.name) + "> is not closed");
            end = s_.size();
        }
        // Only line ends are converted here; "&" and "<" stay as written, since neither entity()
        // nor markup() sees this text.
        std::string text;
        for (size_t i = pos_; i < end; ++i) {
            if (s_[i] == '\r') {
                text += '\n';
                if (i + 1 < end && s_[i + 1] == '\n') ++i;
            } else {
                text += s_[i];
            }
        }
        pos_ = end;
        if (end < s_.size()) {
            pos_ = end + end_tag.size();
            while (pos_ < s_.size() && s_[pos_] != '>' && s_[pos_] != '<') ++pos_;
            if (pos_ < s_.size() && s_[pos_] == '>') ++pos_;
        }
        // The content has been consumed by now, so the text of a dropped element is not read as
        // markup.
        if (broken) return;
        int32_t index = append(std::move(node));
        if (!text.empty()) {
            // A short-lived stack entry, so that append puts the text below the new element.
            stack_.push_back(Open{index, -1, start, false});
            MarkupNode content;
            content.text = std::move(text);
            append(std::move(content));
            stack_.pop_back();
        }
    }

    // A view, not a copy: the caller's text has to outlive the run. The tree holds its own strings
    // and does not depend on it afterwards.
    std::string_view s_;
    size_t pos_ = 0;
    MarkupTree tree_;
    std::vector<Open> stack_;
    std::string text_;
};

}  // namespace

// Names are stored in lower case and compared exactly, so ask in lower case: for "<a x=1 X=2>",
// "x" finds "2" and "X" finds nothing. The pointer leads into the node and lasts as long as its
// attributes are left alone.
const std::string* MarkupNode::attribute(std::string_view attribute_name) const {
    // The last of several with one name counts, as when they are set in turn.
    for (size_t i = attributes.size(); i-- > 0;) {
        if (attributes[i].first == attribute_name) return &attributes[i].second;
    }
    return nullptr;
}

// Text inside child elements is left out: for the content "a<b>c</b>d" the result is "ad".
std::string MarkupTree::text_of(const MarkupNode& node) const {
    std::string text;
    for (int32_t i = node.first_child; i >= 0; i = at(i).next_sibling) {
        if (at(i).is_text()) text += at(i).text;
    }
    return text;
}

std::string MarkupTree::summary() const {
    if (problems.empty()) return {};
    std::string line =
        "error at byte " + std::to_string(problems.front().offset) + ": " + problems.front().what;
    if (problems.size() == 2) line += " (and 1 more problem)";
    // Five problems read "(and 4 more problems)", as the first is already in the line.
    if (problems.size() > 2)
        line += " (and " + std::to_string(problems.size() - 1) + " more problems)";
    return line;
}

MarkupTree parse_markup(std::string_view text) {
    return Parser(text).run();
}

}  // namespace lanterix::ui
