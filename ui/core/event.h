#pragma once

// Events delivered to listeners: a capture phase from the document down to the target's
// parent, the target phase, and for bubbling events a bubble phase back up.

#include <map>
#include <string>
#include <vector>

namespace lanterix::ui {

class Element;

enum class EventId : uint8_t {
    click,
    mousedown,
    mouseup,
    mouseover,  // bubbles
    mouseout,   // bubbles
    focus,      // does not bubble
    blur,       // does not bubble
    keydown,
    keyup,
    change,
    count,
};

const char* event_name(EventId id);

enum class EventPhase : uint8_t { capture, target, bubble };

class Event {
public:
    Event(EventId id, Element* target) : id_(id), target_(target) {}

    EventId id() const { return id_; }
    std::string type() const { return event_name(id_); }
    Element* target_element() const { return target_; }
    Element* current_element() const { return current_; }
    EventPhase phase() const { return phase_; }
    void stop_propagation() { stopped_ = true; }
    bool is_propagation_stopped() const { return stopped_; }

    // Parameters: "mouse_x", "mouse_y", "button", "key_identifier", "value".
    void set_parameter(const std::string& name, double value) { numbers_[name] = value; }
    void set_parameter(const std::string& name, const std::string& value) { texts_[name] = value; }
    int parameter(const std::string& name, int fallback) const;
    float parameter(const std::string& name, float fallback) const;
    std::string parameter(const std::string& name, const std::string& fallback) const;

private:
    friend class Context;
    EventId id_;
    Element* target_;
    Element* current_ = nullptr;
    EventPhase phase_ = EventPhase::target;
    bool stopped_ = false;
    std::map<std::string, double> numbers_;
    std::map<std::string, std::string> texts_;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void process_event(Event& event) = 0;
};

}  // namespace lanterix::ui
