#include "server/score_db.h"

namespace zb::server {

std::unique_ptr<ScoreDb> openScoreDb(const std::string& url, std::string* error)
{
    if (url.starts_with("sqlite:"))
        return openSqliteDb(url.substr(7), error);
    if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
        return openPostgresDb(url, error);
    *error = "a database is sqlite:PATH or postgresql://...";
    return nullptr;
}

std::string describeDbUrl(const std::string& url)
{
    if (url.starts_with("sqlite:"))
        return url;
    // postgresql://user:password@host:port/db?options: the part after the credentials, without the options.
    const std::size_t scheme = url.find("://");
    std::string rest = scheme == std::string::npos ? std::string() : url.substr(scheme + 3);
    if (const std::size_t at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    if (const std::size_t query = rest.find('?'); query != std::string::npos)
        rest = rest.substr(0, query);
    return "postgresql://" + rest;
}

} // namespace zb::server
