#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zb {

// What the program says about itself: to the window system, in the About box, and in its desktop files.
struct AppDescription
{
    std::string productName; // "Zenoblast"
    std::string version; // "0.1.0"
    std::string description; // one line
    std::string executable; // "zenoblast"
    std::string appId; // reverse-domain; names the desktop file, the metainfo and the icons
};

// The program's own description, with its asset table checked: nullopt, with the reason, when either is unusable.
std::optional<AppDescription> makeAppDescription(std::string* error);

// Runs build on a worker thread with a stack of stackBytes and waits for it. Building the description walks the
// asset table, and the stack asked for is one that cannot run short whatever the table holds. nullopt when build
// answers nothing, throws, or the thread cannot be started, with the reason in *error.
std::optional<AppDescription> buildOnWorker(const std::function<std::optional<AppDescription>(std::string*)>& build,
    std::size_t stackBytes, std::string* error);

inline constexpr std::size_t kDescriptionStackBytes = std::size_t { 8 } << 20; // 8 MiB

// The exit status of a program whose description could not be built.
inline constexpr int kDescriptionFailedStatus = 101;

} // namespace zb
