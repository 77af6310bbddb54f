#pragma once

#include <string>

namespace zb {

// Something that plays an AudioGraph: it pulls rendered blocks on its own thread (a device) or lets its owner pull
// them (offline). Created by the host with the graph it plays; the sound engine only starts it and asks for resume.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;

    // Begins playing. On failure answers false with the reason in *error; the graph is then never rendered, and
    // start may be tried again later. Starting a running output succeeds and changes nothing.
    virtual bool start(std::string* error) = 0;
    virtual bool running() const = 0;
    // An output that opens its device in the background: start() answered false because the device is still being
    // opened, not because it failed.
    virtual bool starting() const { return false; }

    // A running output may be held by its platform (no user gesture yet, the window hidden): its clock stands still
    // until a resume request completes, some time after resume() returns.
    virtual bool suspended() const { return false; }
    virtual void resume() { }
};

// The output of a machine without sound: it never starts, so whoever owns it stays silent.
class NullAudioOutput final : public AudioOutput
{
public:
    bool start(std::string* error) override
    {
        if (error)
            *error = "no audio device";
        return false;
    }
    bool running() const override { return false; }
};

// An output that always starts and renders nothing by itself: its owner pulls the graph with renderOffline, at
// the pace it chooses (tests, the headless runner's --audio-out).
class OfflineAudioOutput final : public AudioOutput
{
public:
    bool start(std::string*) override
    {
        m_running = true;
        return true;
    }
    bool running() const override { return m_running; }

private:
    bool m_running = false;
};

} // namespace zb
