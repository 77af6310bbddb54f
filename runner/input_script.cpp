/*
 * Loads and parses the headless input script, whose lines look like "FRAME action ..." and
 * describe a key, pad button, stick position, pad unplug or stall. readInputScriptFile reads the
 * file under a byte cap. parseInputScript then splits it into lines, skips blank and '#' lines,
 * parses the frame with frameFromText, and hands the rest of the line to parseEvent, which uses
 * the name tables and pad helpers. One malformed line makes the whole script fail with a message
 * giving its line number. Events come back ordered by frame, and events of one frame keep their
 * file order.
 */
#include "runner/input_script.h"

#include "platform/surface/keyboard.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zb {
namespace {

// Pad numbers written after "Pad" run from 1 to this value, so '0' + kMaxPads is the character
// '8'.
constexpr PadId kMaxPads = 8;

// Looks up exact, case-sensitive names first. After that, a single uppercase letter or digit maps
// to its own character code, so "Q" gives 'Q' while "q" and "Tab" are refused.
std::optional<int> keyFromName(std::string_view name)
{
    struct Named
    {
        std::string_view name;
        int code;
    };
    static constexpr Named kKeys[] = {
        { "Left", KeyCode::Left },
        { "Right", KeyCode::Right },
        { "Up", KeyCode::Up },
        { "Down", KeyCode::Down },
        { "Space", KeyCode::Space },
        { "Z", KeyCode::Z },
        { "Enter", KeyCode::Enter },
        { "Escape", KeyCode::Escape },
        { "Shift", KeyCode::Shift },
        { "Pause", KeyCode::Pause },
    };
    // The table is searched before the single-character rule, so "Z" takes KeyCode::Z from the
    // table.
    for (const Named& key : kKeys)
        if (key.name == name)
            return key.code;
    // Any other letter or digit by itself, as a rebound key may be.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0];
    return std::nullopt;
}

// Names that follow a pad prefix. Here "Left" and the other directions mean the d-pad, not the
// keyboard.
std::optional<PadButton> padButtonFromName(std::string_view name)
{
    struct Named
    {
        std::string_view name;
        PadButton button;
    };
    static constexpr Named kButtons[] = {
        { "A", PadButton::South },
        { "X", PadButton::West },
        { "B", PadButton::East },
        { "Back", PadButton::Back },
        { "Start", PadButton::Start },
        { "Left", PadButton::DpadLeft },
        { "Right", PadButton::DpadRight },
        { "Up", PadButton::DpadUp },
        { "Down", PadButton::DpadDown },
    };
    for (const Named& button : kButtons)
        if (button.name == name)
            return button.button;
    return std::nullopt;
}

// "Pad" or "PadN" at the start of a word: the pad's number and what follows it.
std::optional<std::pair<PadId, std::string_view>> padPrefix(std::string_view word)
{
    // Returns the pad number and the rest of the word. "Pad2A" gives (2, "A") and "PadA" gives (1,
    // "A"). "Pad9" gives (1, "9") because 9 is out of range, and "Pad12" gives (1, "2").
    if (!word.starts_with("Pad"))
        return std::nullopt;
    word.remove_prefix(3);
    PadId pad = 1;
    if (!word.empty() && word.front() >= '1' && word.front() <= '0' + kMaxPads) {
        pad = word.front() - '0';
        word.remove_prefix(1);
    }
    return std::pair { pad, word };
}

// Accepts only a pad prefix with nothing after it: "Pad3" gives 3 and "Pad" gives 1, while "PadA"
// and "Pad9" are refused.
std::optional<PadId> padFromName(std::string_view word)
{
    const auto pad = padPrefix(word);
    if (!pad || !pad->second.empty())
        return std::nullopt;
    return pad->first;
}

// A stick travel: a plain decimal number from -1 to 1.
std::optional<double> travelFromText(const std::string& text)
{
    // A word missing from the line arrives here as an empty string.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtod must consume the whole word. "-0.5" passes; "0.5x", "1.5", "inf" and "nan" fail.
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < -1.0 || value > 1.0)
        return std::nullopt;
    return value;
}

// Parses the whole word as a non-negative int, so "-1", "3a" and "+3" fail.
std::optional<int> frameFromText(const std::string& text)
{
    int frame = -1;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), frame);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || frame < 0)
        return std::nullopt;
    return frame;
}

// The event of one line, whose first word (the frame) has been read; nullopt for anything malformed.
std::optional<ScriptedEvent> parseEvent(int frame, std::istringstream& words)
{
    ScriptedEvent event;
    event.frame = frame;
    std::string action, name, extra;
    // If the line runs out of words, action or name stays empty, and the checks below refuse it.
    words >> action >> name;
    if (action == "down" || action == "up") {
        event.down = action == "down";
        // Keyboard names are tried before pad buttons, so "down Left" is the arrow key while "down
        // PadLeft" is pad 1's d-pad.
        if (const std::optional<int> code = keyFromName(name)) {
            event.code = *code;
        } else {
            // The button name comes after the pad prefix: "Pad2Start" gives pad 2, Start, and
            // "PadA" gives pad 1, South.
            const auto pad = padPrefix(name);
            const std::optional<PadButton> button = pad ? padButtonFromName(pad->second) : std::nullopt;
            if (!button)
                return std::nullopt;
            event.action = ScriptedAction::PadButton;
            event.pad = pad->first;
            event.button = *button;
        }
    } else if (action == "stick") {
        std::string x, y;
        words >> x >> y;
        const std::optional<PadId> pad = padFromName(name);
        const std::optional<double> tx = travelFromText(x), ty = travelFromText(y);
        if (!pad || !tx || !ty)
            return std::nullopt;
        event.action = ScriptedAction::PadStick;
        event.pad = *pad;
        event.x = *tx;
        event.y = *ty;
    } else if (action == "stall") {
        char* end = nullptr;
        const double ms = std::strtod(name.c_str(), &end);
        // A stall must be a whole, finite number of milliseconds above 0 and no more than
        // kMaxStallMs. "0" and "12ms" are refused.
        if (name.empty() || end != name.c_str() + name.size() || !std::isfinite(ms) || ms <= 0 || ms > kMaxStallMs)
            return std::nullopt;
        event.action = ScriptedAction::Stall;
        event.stallMs = ms;
    } else if (action == "unplug") {
        const std::optional<PadId> pad = padFromName(name);
        if (!pad)
            return std::nullopt;
        event.action = ScriptedAction::PadUnplug;
        event.pad = *pad;
    } else {
        return std::nullopt;
    }
    // Any word left over makes the line malformed, for example "5 down Space now".
    if (words >> extra)
        return std::nullopt;
    return event;
}

// A bad line is quoted in the message, but only its start: the file may be anything, of any size.
std::string quotedStart(const std::string& line)
{
    constexpr std::size_t kShown = 60;
    // Shows the first 60 characters in quotes and adds "..." after the closing quote when the line
    // is longer.
    return "\"" + line.substr(0, kShown) + (line.size() > kShown ? "\"..." : "\"");
}

} // namespace

std::optional<InputScript> parseInputScript(std::string_view text, std::string* error)
{
    InputScript script;
    std::istringstream lines { std::string(text) };
    std::string line;
    // number counts every line, including blank and comment lines, so the number in an error
    // matches the line in the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string frameText;
        // Reading a word fails on a blank or all-space line, which is then skipped; when it
        // succeeds, frameText is non-empty, so front() is safe. Only a first word that starts with
        // '#' marks a comment, so "5 # note" is a malformed line.
        if (!(words >> frameText) || frameText.front() == '#')
            continue;
        const std::optional<int> frame = frameFromText(frameText);
        std::optional<ScriptedEvent> event = frame ? parseEvent(*frame, words) : std::nullopt;
        if (!event) {
            if (error)
                *error = "line " + std::to_string(number)
                    + ": expected \"FRAME down|up KEY\", \"FRAME stick PAD X Y\", \"FRAME unplug PAD\" or \"FRAME "
                      "stall MS\", got "
                    + quotedStart(line);
            return std::nullopt;
        }
        script.events.push_back(*event);
    }
    // The headless run delivers events by walking this list with one index while its frame counter
    // rises, so the list must be sorted. stable_sort keeps same-frame events in file order.
    std::stable_sort(script.events.begin(), script.events.end(),
        [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return script;
}

// Reads the file with read(2) in 64 KiB chunks until end of file. It retries reads interrupted by
// a signal, refuses a directory and any file over maxBytes, and closes the descriptor on every
// path.
std::optional<std::string> readInputScriptFile(const std::string& path, std::size_t maxBytes, std::string* error)
{
    const auto failed = [error](std::string reason) -> std::optional<std::string> {
        if (error)
            *error = std::move(reason);
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(std::strerror(errno));
    struct stat info
    {
    };
    // open succeeds on a directory, so this check reports it before any read. If fstat itself
    // fails, reading simply goes ahead.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return failed(std::strerror(EISDIR));
    }
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved first because close may change it.
            const int cause = errno;
            ::close(fd);
            return failed(std::strerror(cause));
        }
        // The check runs before appending, so out never grows past maxBytes. A file of exactly
        // maxBytes is still accepted, since its total equals the cap rather than exceeding it.
        if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
            ::close(fd);
            return failed("longer than " + std::to_string(maxBytes) + " bytes, the most a script may hold");
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return out;
}

} // namespace zb
