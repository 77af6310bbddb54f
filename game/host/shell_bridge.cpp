/*
 * Routes the page's calls to shell commands held in a map by name, and the shell's events to page
 * listeners. Each listener is wrapped in a filter on its event name, so one listener list carries
 * every event.
 */
#include "game/host/shell_bridge.h"

namespace zb {

const std::string* textArgument(
    const BridgeArgs& args, std::string_view command, std::string_view name, BridgeAnswer* error)
{
    const auto found = args.find(name);
    const char* problem = nullptr;
    if (found == args.end())
        problem = "is missing";
    else if (const auto* text = std::get_if<std::string>(&found->second))
        return text;
    else
        problem = "is not text";
    // A null error pointer lets a caller test for the argument without an error answer being
    // built.
    if (error)
        *error = BridgeAnswer::failure(std::string(command) + ": the argument `" + std::string(name) + "` " + problem);
    return nullptr;
}

void ShellBridge::registerCommand(std::string name, Command command)
{
    m_commands.insert_or_assign(std::move(name), std::move(command));
}

BridgeAnswer ShellBridge::invoke(std::string_view command, const BridgeArgs& args)
{
    const auto found = m_commands.find(command);
    if (found == m_commands.end())
        return BridgeAnswer::failure("unknown command `" + std::string(command) + "`");
    return found->second(args);
}

ListenerId ShellBridge::listen(std::string_view event, EventListener listener)
{
    // The name is copied into a string because the view may not outlive this call. Each emit
    // visits every wrapper, and only those whose name matches call their listener.
    return m_listeners.add([name = std::string(event), listener = std::move(listener)](
                               std::string_view emitted, const BridgeValue& payload) {
        if (emitted == name)
            listener(payload);
    });
}

bool ShellBridge::unlisten(ListenerId id)
{
    return m_listeners.remove(id);
}

void ShellBridge::emitEvent(std::string_view event, const BridgeValue& payload)
{
    m_listeners.call(event, payload);
}

} // namespace zb
