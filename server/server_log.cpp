#include "server/server_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace zb::server {
namespace {

std::mutex g_logMutex;

std::string utcNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return text;
}

} // namespace

LogLine::LogLine(std::string_view event)
{
    m_json.beginObject().key("time").value(utcNow()).key("event").value(event);
}

LogLine::~LogLine()
{
    m_json.endObject();
    std::lock_guard lock(g_logMutex);
    std::fprintf(stderr, "%s\n", m_json.str().c_str());
    std::fflush(stderr);
}

LogLine& LogLine::field(std::string_view key, std::string_view text)
{
    m_json.key(key).value(text);
    return *this;
}

LogLine& LogLine::field(std::string_view key, double number)
{
    m_json.key(key).value(number);
    return *this;
}

} // namespace zb::server
