#pragma once

#include "platform/json/json_reader.h"

namespace zb::test {

// Tests read what the program wrote with the program's own reader.
using zb::JsonValue;
using zb::parseJson;

} // namespace zb::test
