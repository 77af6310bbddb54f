#include "server/server_options.h"

#include <charconv>

namespace zb::server {
namespace {

bool parseNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

} // namespace

std::string serverUsage()
{
    return "usage: zenoblast-server [--listen HOST:PORT] [--web DIR] [--db sqlite:PATH|postgresql://...]\n"
           "                        [--ticket-lifetime S] [--rate N] [--help]\n"
           "The world score table of Zenoblast: hands out a seed and a ticket for each game, replays every game\n"
           "submitted with the game's own simulation, and keeps the ones that replay to their recorded state.\n"
           "  --listen HOST:PORT  where to listen (default 127.0.0.1:8080; port 0 takes a free port and prints it)\n"
           "  --web DIR           also serve the built page from DIR, so one command runs the whole site\n"
           "  --db URL            sqlite:PATH (default sqlite:zenoblast-scores.db) or postgresql://user@host/db\n"
           "                      (a libpq address; several servers may share one PostgreSQL database)\n"
           "  --ticket-lifetime S seconds a ticket stays good for a score (default 10800)\n"
           "  --rate N            tickets and submissions a minute from one address (default 60)\n"
           "  --backdate-tickets-for-tests S\n"
           "                      for tests only: tickets are made as if S seconds ago, so short test games pass\n"
           "                      the wall-clock check at once; never use it on a real server\n"
           "  --help              this text\n";
}

std::optional<ServerOptions> parseServerOptions(const std::vector<std::string>& args, std::string* error)
{
    ServerOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            options.help = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            *error = arg.starts_with("--") ? arg + " needs a value" : "unknown argument " + arg;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        std::int64_t number = 0;
        if (arg == "--listen") {
            const std::size_t colon = value.rfind(':');
            if (colon == std::string::npos || colon == 0 || !parseNumber(value.substr(colon + 1), 0, 65535, number)) {
                *error = "--listen takes HOST:PORT, e.g. 127.0.0.1:8080";
                return std::nullopt;
            }
            options.host = value.substr(0, colon);
            options.port = static_cast<int>(number);
        } else if (arg == "--web") {
            options.webDir = value;
        } else if (arg == "--db") {
            if (!value.starts_with("sqlite:") && !value.starts_with("postgresql://")
                && !value.starts_with("postgres://")) {
                *error = "--db takes sqlite:PATH or postgresql://...";
                return std::nullopt;
            }
            options.db = value;
        } else if (arg == "--ticket-lifetime") {
            if (!parseNumber(value, 60, 7 * 24 * 3600, number)) {
                *error = "--ticket-lifetime takes seconds from 60 to 604800";
                return std::nullopt;
            }
            options.ticketLifetimeS = number;
        } else if (arg == "--rate") {
            if (!parseNumber(value, 1, 1000000, number)) {
                *error = "--rate takes a whole number of requests a minute, 1 or more";
                return std::nullopt;
            }
            options.requestsPerMinute = static_cast<int>(number);
        } else if (arg == "--backdate-tickets-for-tests") {
            if (!parseNumber(value, 0, 7 * 24 * 3600, number)) {
                *error = "--backdate-tickets-for-tests takes seconds";
                return std::nullopt;
            }
            options.backdateTicketsForTestsS = number;
        } else {
            *error = "unknown argument " + arg;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace zb::server
