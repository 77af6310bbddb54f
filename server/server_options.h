#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zb::server {

struct ServerOptions
{
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port, printed once bound
    std::string webDir; // empty: no page served
    std::string db = "sqlite:zenoblast-scores.db";
    std::int64_t ticketLifetimeS = 3 * 3600;
    int requestsPerMinute = 60;
    std::int64_t backdateTicketsForTestsS = 0;
    bool help = false;
};

std::string serverUsage();

// Null with the reason in *error for arguments that do not make a server.
std::optional<ServerOptions> parseServerOptions(const std::vector<std::string>& args, std::string* error);

} // namespace zb::server
