#pragma once

#include "platform/json/json_writer.h"

#include <string_view>

namespace zb::server {

// One structured log line: a JSON object on stderr with the time and the event, then the fields given, written
// whole when the line goes out of scope (lines from several threads never interleave). Callers log what a person
// running the server needs (addresses, paths, statuses, reasons, ids) and never a replay's bytes or a ticket.
class LogLine
{
public:
    explicit LogLine(std::string_view event);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& field(std::string_view key, std::string_view text);
    LogLine& field(std::string_view key, const char* text) { return field(key, std::string_view(text)); }
    LogLine& field(std::string_view key, double number);
    LogLine& field(std::string_view key, long long number) { return field(key, static_cast<double>(number)); }
    LogLine& field(std::string_view key, int number) { return field(key, static_cast<double>(number)); }

private:
    JsonWriter m_json;
};

} // namespace zb::server
