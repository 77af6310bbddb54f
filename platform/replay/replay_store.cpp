/*
 * Keeps finished games in one folder: the most recent game, plus a ranked set of the best ones.
 * keep encodes the game once and writes it as the last game. It then asks best() for the current
 * ranking and decides whether the new game earns a best file of its own. best() decodes every best
 * file through read, so any file that fails is renamed aside while it lists them. Ranking comes
 * from better: the higher score first, and on an equal score the earlier date.
 */
#include "platform/replay/replay_store.h"

#include "platform/store/replacing_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace zb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLastName = "last.zbreplay";

// A strict ordering for sorting. An equal score falls back to the date, so a newer game with the
// same score ranks below the older one. Equal score and equal date make neither better.
bool better(const Replay& a, const Replay& b)
{
    if (a.header.finalScore != b.header.finalScore)
        return a.header.finalScore > b.header.finalScore;
    return a.header.date < b.header.date;
}

// The encoded bytes are handed over as a char view, and any failure reason is filled in by
// replaceFileContents.
bool write(const fs::path& file, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    return replaceFileContents(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

} // namespace

fs::path setReplayAside(const fs::path& file, const std::string& reason)
{
    fs::path aside = file;
    aside += ".unreadable";
    std::error_code ec;
    // Tries FILE.unreadable, then FILE.unreadable.2, .3 and so on, stopping at the first name that
    // does not exist. An error from exists reads as false, so that name is used.
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = file;
        aside += ".unreadable." + std::to_string(n);
    }
    // A failed rename leaves the file where it is, reports the failure on stderr and returns an
    // empty path.
    fs::rename(file, aside, ec);
    if (ec) {
        std::fprintf(stderr, "[REPLAY] %s: %s; could not set it aside: %s\n", file.c_str(), reason.c_str(),
            ec.message().c_str());
        return {};
    }
    std::fprintf(stderr, "[REPLAY] %s: %s; set aside as %s\n", file.c_str(), reason.c_str(), aside.c_str());
    return aside;
}

ReplayStore::ReplayStore(fs::path directory)
    : m_directory(std::move(directory))
{
}

fs::path ReplayStore::defaultDirectory()
{
    // As for the store's folder, a relative XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "zenoblast" / "replays";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "zenoblast" / "replays";
    return {};
}

std::optional<Replay> ReplayStore::read(const fs::path& file)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A failed file read and a failed decode are handled alike: the file is set aside and the
    // caller only sees nullopt.
    if (!readReplayFile(file, bytes, &error)) {
        setReplayAside(file, error);
        return std::nullopt;
    }
    ReplayReadResult result = decodeReplay(bytes);
    if (!result.replay) {
        setReplayAside(file, result.error);
        return std::nullopt;
    }
    return std::move(result.replay);
}

std::vector<ReplayStore::Kept> ReplayStore::best()
{
    std::vector<Kept> kept;
    std::error_code ec;
    // With no folder, or a path that is not a directory, the list is empty and nothing is created.
    if (m_directory.empty() || !fs::is_directory(m_directory, ec))
        return kept;
    std::vector<fs::path> files;
    // The names are all collected before any file is read, because read may rename unreadable
    // files within this same folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_directory, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("best-") && entry.path().extension() == kReplayExtension)
            files.push_back(entry.path());
    }
    for (const fs::path& file : files)
        if (std::optional<Replay> replay = read(file))
            kept.push_back({ file, std::move(*replay) });
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return better(a.replay, b.replay); });
    return kept;
}

std::optional<Replay> ReplayStore::last()
{
    std::error_code ec;
    const fs::path file = m_directory / kLastName;
    // A missing last file is not an error and is not reported.
    if (m_directory.empty() || !fs::exists(file, ec))
        return std::nullopt;
    return read(file);
}

bool ReplayStore::keep(const Replay& replay, std::string* error)
{
    if (m_directory.empty()) {
        *error = "no folder for replays (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    fs::create_directories(m_directory, ec);
    if (ec) {
        *error = "cannot make " + m_directory.string() + ": " + ec.message();
        return false;
    }
    // The game is encoded once; the same bytes go to the last file and to any best file.
    const std::vector<std::uint8_t> bytes = encodeReplay(replay);
    if (!write(m_directory / kLastName, bytes, error))
        return false;

    std::vector<Kept> kept = best();
    const auto worse = [&](const Kept& k) { return better(replay, k.replay); };
    // When the list is full and every kept game is at least as good, only the last file is
    // written. For example, ten kept games scoring 500 and up leave a new 400 out.
    if (static_cast<int>(kept.size()) >= kBestKept && std::none_of(kept.begin(), kept.end(), worse))
        return true;
    fs::path file;
    // The empty path forces a first pass, which tries best-DATE-SCORE.zbreplay. On a clash, the
    // loop tries -2, -3 and so on until a name is free.
    for (int n = 1; file.empty() || fs::exists(file, ec); ++n)
        file = m_directory
            / ("best-" + std::to_string(replay.header.date) + "-" + std::to_string(replay.header.finalScore)
                + (n > 1 ? "-" + std::to_string(n) : "") + std::string(kReplayExtension));
    if (!write(file, bytes, error))
        return false;
    // Our own files beyond the ten best go only once the new one is safely written.
    for (std::size_t i = kBestKept - 1; i < kept.size(); ++i)
        if (better(replay, kept[i].replay))
            fs::remove(kept[i].file, ec);
    return true;
}

} // namespace zb
