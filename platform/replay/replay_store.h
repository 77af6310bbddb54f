#pragma once

#include "platform/replay/replay_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zb {

// The replays kept between runs, in one folder: the game played last ("last.zbreplay") and the kBestKept best by
// score ("best-DATE-SCORE.zbreplay"; an equal score does not push out an older one). Each is written whole or not
// at all (ReplacingFile). A file here that does not read as a replay is set aside, renamed with ".unreadable" added
// and said on stderr, never deleted: it may be a player's only copy of a game a later version could read.
class ReplayStore
{
public:
    static constexpr int kBestKept = 10;

    explicit ReplayStore(std::filesystem::path directory);

    // $XDG_DATA_HOME/zenoblast/replays, else ~/.local/share/zenoblast/replays; empty without either.
    static std::filesystem::path defaultDirectory();

    const std::filesystem::path& directory() const { return m_directory; }

    // Keeps the game as the last one, and among the best when it scores among them (dropping the one it pushes
    // out). False with the reason in *error when a file could not be written.
    bool keep(const Replay& replay, std::string* error);

    struct Kept
    {
        std::filesystem::path file;
        Replay replay;
    };
    // The readable best replays, best first.
    std::vector<Kept> best();
    std::optional<Replay> last();

private:
    std::optional<Replay> read(const std::filesystem::path& file);

    std::filesystem::path m_directory;
};

// Renames an unreadable replay file aside (FILE.unreadable, or FILE.unreadable.N when that is taken) and says so on
// stderr with the reason. Returns the new name, or empty when even the rename failed (said too).
std::filesystem::path setReplayAside(const std::filesystem::path& file, const std::string& reason);

} // namespace zb
