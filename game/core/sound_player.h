#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace zb {

// Every sound effect of the game, one per game event.
enum class Sound : std::uint8_t {
    Fire,
    EnemyHit,
    Explosion,
    PlayerDeath,
    EnemyFire,
    WaveStart,
    Dive,
    Select,
    ChallengeStart,
    ChallengePerfect,
    ChallengeResult,
    TractorBeam,
    Capture,
    Rescue,
    DualFighter,
    Deflect,
    ExtraLife,
    TallyBlip,
    UfoKill,
    TimeFreeze,
    PowerUp,
    TitlePulse,
};
inline constexpr int SOUND_COUNT = static_cast<int>(Sound::TitlePulse) + 1;

// The operation name of a sound ("playFire"), for logs and test names.
constexpr std::string_view soundName(Sound sound)
{
    switch (sound) {
    case Sound::Fire:
        return "playFire";
    case Sound::EnemyHit:
        return "playEnemyHit";
    case Sound::Explosion:
        return "playExplosion";
    case Sound::PlayerDeath:
        return "playPlayerDeath";
    case Sound::EnemyFire:
        return "playEnemyFire";
    case Sound::WaveStart:
        return "playWaveStart";
    case Sound::Dive:
        return "playDive";
    case Sound::Select:
        return "playSelect";
    case Sound::ChallengeStart:
        return "playChallengeStart";
    case Sound::ChallengePerfect:
        return "playChallengePerfect";
    case Sound::ChallengeResult:
        return "playChallengeResult";
    case Sound::TractorBeam:
        return "playTractorBeam";
    case Sound::Capture:
        return "playCapture";
    case Sound::Rescue:
        return "playRescue";
    case Sound::DualFighter:
        return "playDualFighter";
    case Sound::Deflect:
        return "playDeflect";
    case Sound::ExtraLife:
        return "playExtraLife";
    case Sound::TallyBlip:
        return "playTallyBlip";
    case Sound::UfoKill:
        return "playUfoKill";
    case Sound::TimeFreeze:
        return "playTimeFreeze";
    case Sound::PowerUp:
        return "playPowerUp";
    case Sound::TitlePulse:
        return "playTitlePulse";
    }
    return "play?";
}

// A sound that lasts until it is stopped. stop() may be called any number of times; only the first does anything.
// Dropping the handle stops the sound too, so a forgotten hum cannot outlive its owner.
class HeldSound
{
public:
    virtual ~HeldSound() = default;
    virtual void stop() = 0;
};

// What the game asks of its sound: fire-and-forget operations named after game events, which never block and never
// report failure (a game without sound simply stays silent). The game registry keeps a SoundPlayer* under the key
// "soundEngine"; the desktop and the headless runner put a SoundEngine there, tests a recording fake.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;

    virtual void play(Sound sound) = 0;
    // The bonus saucer's hum. Never null.
    virtual std::unique_ptr<HeldSound> playUfoFlying() = 0;
    // The intro music: played once when a real game starts, stopped and released when the game scene shuts down.
    virtual void playIntro() = 0;
    virtual void stopIntro() = 0;

    void playFire() { play(Sound::Fire); }
    void playEnemyHit() { play(Sound::EnemyHit); }
    void playExplosion() { play(Sound::Explosion); }
    void playPlayerDeath() { play(Sound::PlayerDeath); }
    void playEnemyFire() { play(Sound::EnemyFire); }
    void playWaveStart() { play(Sound::WaveStart); }
    void playDive() { play(Sound::Dive); }
    void playSelect() { play(Sound::Select); }
    void playChallengeStart() { play(Sound::ChallengeStart); }
    void playChallengePerfect() { play(Sound::ChallengePerfect); }
    void playChallengeResult() { play(Sound::ChallengeResult); }
    void playTractorBeam() { play(Sound::TractorBeam); }
    void playCapture() { play(Sound::Capture); }
    void playRescue() { play(Sound::Rescue); }
    void playDualFighter() { play(Sound::DualFighter); }
    void playDeflect() { play(Sound::Deflect); }
    void playExtraLife() { play(Sound::ExtraLife); }
    void playTallyBlip() { play(Sound::TallyBlip); }
    void playUfoKill() { play(Sound::UfoKill); }
    void playTimeFreeze() { play(Sound::TimeFreeze); }
    void playPowerUp() { play(Sound::PowerUp); }
    void playTitlePulse() { play(Sound::TitlePulse); }
};

// A held sound that was never heard: stopping it does nothing.
class SilentHeldSound final : public HeldSound
{
public:
    void stop() override { }
};

// A sound player for a game without sound.
class SilentSoundPlayer final : public SoundPlayer
{
public:
    void play(Sound) override { }
    std::unique_ptr<HeldSound> playUfoFlying() override { return std::make_unique<SilentHeldSound>(); }
    void playIntro() override { }
    void stopIntro() override { }
};

} // namespace zb
