#include "game/host/startup.h"

#include "game/core/constants.h"
#include "game/effects/ship_viewer_scene.h"
#include "game/front/title_scene.h"
#include "game/play/game_scene.h"

namespace zb {

bool queryAsksForShips(std::string_view query) { return query.find("ships") != std::string_view::npos; }

GameHost::GameHost(Clock& clock, Random& random, KeyValueStore& store, StartupOptions options)
    : m_surface(std::make_unique<Surface>(static_cast<int>(GameConstants.WIDTH), static_cast<int>(GameConstants.HEIGHT),
                                          clock, random, store))
{
    // The first scene registered starts by itself.
    if (options.viewerFirst)
        m_surface->addScene(std::make_unique<ShipViewerScene>());
    m_surface->addScene(std::make_unique<TitleScene>());
    m_surface->addScene(std::make_unique<GameScene>());
    if (!options.viewerFirst)
        m_surface->addScene(std::make_unique<ShipViewerScene>());
}

GameHost::~GameHost() = default;

} // namespace zb
