#pragma once

#include "platform/surface/listener_list.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace zb {

// A JSON value as it crosses between the page and the desktop shell: the scalars are all the two messages use.
using BridgeValue = std::variant<std::nullptr_t, bool, double, std::string>;

// A command's named arguments.
using BridgeArgs = std::map<std::string, BridgeValue, std::less<>>;

// A command's answer: an empty (null) value, or an error that says what was wrong.
struct BridgeAnswer
{
    std::string error; // empty: the answer is null

    bool ok() const { return error.empty(); }
    static BridgeAnswer null() { return {}; }
    static BridgeAnswer failure(std::string message) { return { std::move(message) }; }
};

// The text of a named argument, or an error answer naming it when it is missing or is not text.
const std::string* textArgument(
    const BridgeArgs& args, std::string_view command, std::string_view name, BridgeAnswer* error);

// The bridge between the game page and the desktop shell, in process: the shell registers named commands that the
// page invokes with named arguments, and emits named events that the page listens for. Both sides run on the one
// event thread, so a command is answered and an event delivered before the call returns.
class ShellBridge
{
public:
    using Command = std::function<BridgeAnswer(const BridgeArgs&)>;
    using EventListener = std::function<void(const BridgeValue&)>;

    // A second command of the same name replaces the first.
    void registerCommand(std::string name, Command command);

    // The command's answer; an unknown command answers with an error naming it.
    BridgeAnswer invoke(std::string_view command, const BridgeArgs& args = {});

    // Every listener of the event, in the order they began listening, gets the payload.
    ListenerId listen(std::string_view event, EventListener listener);
    bool unlisten(ListenerId id);
    // Named emitEvent rather than emit, which Qt defines as a macro.
    void emitEvent(std::string_view event, const BridgeValue& payload);

private:
    std::map<std::string, Command, std::less<>> m_commands;
    ListenerList<std::string_view, const BridgeValue&> m_listeners;
};

} // namespace zb
