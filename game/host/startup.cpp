#include "game/host/startup.h"

#include "game/core/constants.h"
#include "game/core/registry_keys.h"
#include "game/effects/ship_viewer_scene.h"
#include "game/front/demo_ai.h"
#include "game/front/title_scene.h"
#include "game/play/game_scene.h"
#include "platform/assets/assets.h"
#include "platform/base/clock.h"
#include "platform/text/font_set.h"
#include "platform/text/font_sources.h"

#include <cstdio>

namespace zb {

bool queryAsksForShips(std::string_view query)
{
    if (query.starts_with('?'))
        query.remove_prefix(1);
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        if (pair.substr(0, pair.find('=')) == "ships")
            return true;
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return false;
}

namespace {

constexpr std::uint64_t kSoundNoiseSeed = 0x5EED0F50C1D5ull;

} // namespace

GameHost::GameHost(Clock& clock, Random& random, KeyValueStore& store, AudioGraph& audio, AudioOutput& audioOutput,
    StartupOptions options)
    : m_soundRandom(kSoundNoiseSeed)
    , m_sound(std::make_unique<SoundEngine>(audio, audioOutput, m_soundRandom, options.soundLog))
    , m_surface(std::make_unique<Surface>(
          static_cast<int>(GameConstants.WIDTH), static_cast<int>(GameConstants.HEIGHT), clock, random, store))
    , m_pads(
          [this](const KeyEvent& event) {
              if (event.down)
                  m_surface->keyDown(event.code, event.repeat, Surface::KeySource::Pads);
              else
                  m_surface->keyUp(event.code, Surface::KeySource::Pads);
          },
          [this] { return padStartKey(); })
{
    // The HUD's "Hyperspace" is embedded; what it lacks (the lives diamond) comes from the system's DejaVu Sans.
    setDefaultFontSource(firstFontSource(
        { assetFontSource([](std::string_view path) { return loadAsset(path); }), systemFontSource() }));

    if (options.loadIntro) {
        std::string error;
        auto intro = loadAsset("music/intro.mp3", &error);
        if (intro)
            m_sound->loadIntroInBackground(std::move(*intro));
        else
            std::fprintf(stderr, "[GAME] no intro music: %s\n", error.c_str());
    }
    m_surface->textures().setAssetReader(
        [](std::string_view path, std::string* readError) { return loadAsset(path, readError); });
    m_surface->registry().set(kSoundEngineKey, static_cast<SoundPlayer*>(m_sound.get()));
    armAudioUnlock();

    m_soundOn = store.get(SOUND_KEY) != "off";
    audio.setMuted(!m_soundOn);
    armSoundToggle();
    applySettings(PlayerSettings::load(store));

    // The first scene registered starts by itself.
    if (options.viewerFirst)
        m_surface->addScene(std::make_unique<ShipViewerScene>());
    m_surface->addScene(std::make_unique<TitleScene>());
    GameSceneServices services;
    services.makeDemoPilot = [this] { return std::make_unique<DemoAI>(m_surface->random()); };
    services.today = localDate;
    m_surface->addScene(std::make_unique<GameScene>(std::move(services)));
    if (!options.viewerFirst)
        m_surface->addScene(std::make_unique<ShipViewerScene>());

    if (options.shellBridge && options.shellWindow)
        m_shellLink = std::make_unique<DesktopShellLink>(*m_surface, *options.shellBridge, *options.shellWindow);
}

void GameHost::overlayReady(ShaderOverlay* overlay)
{
    if (m_shellLink)
        m_shellLink->wire(overlay);
}

GameHost::~GameHost()
{
    // Scenes hold the sound engine through the registry: they go first.
    m_shellLink.reset();
    m_surface.reset();
}

void GameHost::refresh(double elapsedMs)
{
    pollInput();
    m_surface->refresh(elapsedMs);
}

int GameHost::padStartKey() const
{
    const Scene* scene = m_surface->currentScene();
    const auto* game = scene && scene->key() == "GameScene" ? static_cast<const GameScene*>(scene) : nullptr;
    return game && !game->isDemo() && !game->isGameOver() ? KeyCode::Pause : KeyCode::Enter;
}

void GameHost::passRecordedKey(const KeyEvent& event)
{
    m_passingRecordedKey = true;
    m_surface->passKey(event);
    m_passingRecordedKey = false;
}

void GameHost::setSoundOn(bool on)
{
    if (on == m_soundOn)
        return;
    m_soundOn = on;
    m_sound->graph().setMuted(!on);
    // A store that cannot write keeps the choice for this run only.
    if (!m_surface->store().set(SOUND_KEY, on ? "on" : "off"))
        std::fprintf(stderr, "[GAME] the sound setting could not be stored\n");
    if (onSoundChanged)
        onSoundChanged(on);
}

void GameHost::applySettings(const PlayerSettings& settings)
{
    const bool changed = !(settings == m_settings);
    m_settings = settings;
    m_sound->graph().setVolume(static_cast<float>(settings.masterVolume) / 100.0f);
    m_sound->setLevels(settings.effectsVolume / 100.0, settings.musicVolume / 100.0);
    // Game code reads it where it draws a flash.
    m_surface->registry().set(kReduceFlashingKey, settings.reduceFlashing ? 1.0 : 0.0);
    if (changed && !settings.save(m_surface->store()))
        std::fprintf(stderr, "[GAME] the settings could not all be stored\n");
}

void GameHost::pauseForFocusLoss()
{
    Scene* scene = m_surface->currentScene();
    if (!scene || scene->key() != "GameScene")
        return;
    static_cast<GameScene&>(*scene).pause();
}

void GameHost::armSoundToggle()
{
    // A page-level listener, so M works in every scene; it is not a game key, so it neither ends a demo nor
    // starts a game (the title counts it as a key press, as it does every key).
    m_surface->addPageKeyListener([this](const KeyEvent& event) {
        if (event.down && !event.repeat && event.code == KeyCode::M && !m_passingRecordedKey)
            setSoundOn(!m_soundOn);
    });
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
