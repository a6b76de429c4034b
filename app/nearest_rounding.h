#pragma once

#include <cfenv>

// Guest code leaves its own rounding mode on the thread that ran it, and the C library's number
// formatting follows that mode ("0.00 s" for 0.0067 s under rounding toward zero). Output is
// formatted inside one of these: round to nearest while it lives, the previous mode after.
class NearestRounding {
public:
    NearestRounding() : saved_(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~NearestRounding() { std::fesetround(saved_); }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    int saved_;
};
