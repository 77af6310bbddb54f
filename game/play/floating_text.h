#pragma once

#include <string>

// A bonus figure that rises and fades from where it was earned.

namespace zb {

struct FloatingText
{
    std::string text;
    double x = 0; // px, world position where it was earned
    double y = 0; // px
    double timer = 0; // s since it appeared
    double duration = 1.2; // s until it is gone
};

} // namespace zb
