#include "game/host/startup.h"

#include "game/core/constants.h"
#include "game/effects/ship_viewer_scene.h"
#include "game/front/title_scene.h"
#include "game/play/game_scene.h"
#include "platform/assets/assets.h"
#include "platform/text/font_set.h"
#include "platform/text/font_sources.h"

#include <cstdio>

namespace zb {

bool queryAsksForShips(std::string_view query) { return query.find("ships") != std::string_view::npos; }

namespace {

    constexpr std::uint64_t kSoundNoiseSeed = 0x5EED0F50C1D5ull;

} // namespace

GameHost::GameHost(Clock& clock, Random& random, KeyValueStore& store, AudioGraph& audio, AudioOutput& audioOutput,
                   StartupOptions options)
    : m_soundRandom(kSoundNoiseSeed)
    , m_sound(std::make_unique<SoundEngine>(audio, audioOutput, m_soundRandom))
    , m_surface(std::make_unique<Surface>(static_cast<int>(GameConstants.WIDTH), static_cast<int>(GameConstants.HEIGHT),
                                          clock, random, store))
{
    // The HUD's "Hyperspace" is embedded; what it lacks (the lives diamond) comes from the system's DejaVu Sans.
    setDefaultFontSource(firstFontSource(
        { assetFontSource([](std::string_view path) { return loadAsset(path); }), systemFontSource() }));

    std::string error;
    const auto intro = loadAsset("music/intro.mp3", &error);
    if (!intro || !m_sound->loadIntro(*intro, &error))
        std::fprintf(stderr, "[GAME] no intro music: %s\n", error.c_str());
    m_surface->registry().set("soundEngine", static_cast<SoundPlayer*>(m_sound.get()));
    armAudioUnlock();

    // The first scene registered starts by itself.
    if (options.viewerFirst)
        m_surface->addScene(std::make_unique<ShipViewerScene>());
    m_surface->addScene(std::make_unique<TitleScene>());
    m_surface->addScene(std::make_unique<GameScene>());
    if (!options.viewerFirst)
        m_surface->addScene(std::make_unique<ShipViewerScene>());
}

GameHost::~GameHost()
{
    // Scenes hold the sound engine through the registry: they go first.
    m_surface.reset();
}

void GameHost::armAudioUnlock()
{
    // The first key press anywhere opens the sound output; sounds asked for before it open it on demand.
    m_unlockListener = m_surface->addPageKeyListener([this](const KeyEvent& event) {
        if (!event.down)
            return;
        m_sound->init();
        m_surface->removePageKeyListener(m_unlockListener);
    });
}

} // namespace zb
