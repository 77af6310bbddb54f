// The one translation unit that compiles stb_truetype's implementation (Debian's libstb-dev ships the header).
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
