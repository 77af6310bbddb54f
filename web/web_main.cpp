// The browser host of the game page: the game surface on a WebGL 1 canvas, driven once per animation frame, with
// the page's keys, localStorage and Web Audio. The page's own script (index.html) chooses the layout, then calls
// zb_start; everything it needs afterwards from the game goes through the other zb_ functions below.

#include "game/core/constants.h"
#include "game/core/registry_keys.h"
#include "game/core/simulation_version.h"
#include "game/effects/overlay/overlay_quality.h"
#include "host/host_frame.h"
#include "host/scores_client.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio_graph.h"
#include "platform/base/random.h"
#include "platform/json/json_reader.h"
#include "platform/pad/pad_keys.h"
#include "platform/replay/replay_file.h"
#include "platform/text/font_set.h"
#include "platform/text/font_sources.h"
#include "web/fetch_http_transport.h"
#include "web/local_storage_store.h"
#include "web/web_audio_output.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Hands a recorded game's replay file to the page's script, which keeps it in the origin's storage (IndexedDB):
// the browser's storage is asynchronous, and the page already holds the last one for lastReplay().
// clang-format off
EM_JS(void, zb_page_keep_replay, (const std::uint8_t* bytes, int size, double score, double date), {
    if (Module.zbKeepReplay)
        Module.zbKeepReplay(HEAPU8.slice(bytes, bytes + size), score, date);
});
// clang-format on

namespace zb {
namespace {

constexpr const char* kCanvas = "#game-canvas";

// Where the page asks whether its own origin is a scores server: the path the scores client takes tickets from.
constexpr const char* kTicketPath = "/api/ticket";

// A scores server answers a ticket request with {"seed": number, "ticket": text}; a plain web server answers 404,
// or a page of its own (a single-page host sends index.html for every path), or nothing at all.
bool isTicketAnswer(const HttpAnswer& answer)
{
    if (answer.status != 200)
        return false;
    const std::optional<JsonValue> json = parseJson(answer.body);
    if (!json)
        return false;
    const JsonValue* seed = json->find("seed");
    const JsonValue* ticket = json->find("ticket");
    return seed && std::holds_alternative<double>(seed->value) && ticket
        && std::holds_alternative<std::string>(ticket->value) && !ticket->string().empty();
}

// Font files the page fetched before the start, by family: the browser has no system fonts to fall back on, so
// the page hands over the one that draws the lives diamonds.
std::map<std::string, std::vector<std::uint8_t>>& pageFonts()
{
    static std::map<std::string, std::vector<std::uint8_t>> fonts;
    return fonts;
}

// The Gamepad API's standard mapping: the buttons the host reads, by their index there (East and Back play nothing in
// a game; they leave a replay).
struct StandardButton
{
    int index;
    PadButton button;
};
constexpr StandardButton kStandardButtons[] = {
    { 0, PadButton::South },
    { 1, PadButton::East },
    { 2, PadButton::West },
    { 8, PadButton::Back },
    { 9, PadButton::Start },
    { 12, PadButton::DpadUp },
    { 13, PadButton::DpadDown },
    { 14, PadButton::DpadLeft },
    { 15, PadButton::DpadRight },
};

// Reads the browser's gamepads once a refresh and hands what changed to the host's pads. The browser only has
// states, not events: a button counts as pressed or released when its state differs from the last poll, and a pad
// missing from the list is unplugged.
class BrowserPads
{
public:
    explicit BrowserPads(PadKeys& keys)
        : m_keys(keys)
    {
    }

    void poll()
    {
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
            return;
        const int count = emscripten_get_num_gamepads();
        std::map<int, Seen> now;
        for (int i = 0; i < count; ++i) {
            EmscriptenGamepadEvent state;
            if (emscripten_get_gamepad_status(i, &state) != EMSCRIPTEN_RESULT_SUCCESS || !state.connected)
                continue;
            Seen& pad = now[state.index];
            const Seen* before = find(state.index);
            for (const StandardButton& b : kStandardButtons) {
                const bool down = b.index < state.numButtons && state.digitalButton[b.index];
                pad.buttons[b.index] = down;
                if (down != (before && before->buttons[b.index]))
                    m_keys.button(state.index, b.button, down);
            }
            pad.x = state.numAxes > 0 ? state.axis[0] : 0.0;
            pad.y = state.numAxes > 1 ? state.axis[1] : 0.0;
            if (!before || pad.x != before->x || pad.y != before->y)
                m_keys.stick(state.index, pad.x, pad.y);
        }
        for (const auto& [index, seen] : m_seen)
            if (!now.contains(index))
                m_keys.unplug(index);
        m_seen = std::move(now);
    }

private:
    struct Seen
    {
        bool buttons[16] = {};
        double x = 0, y = 0;
    };

    const Seen* find(int index) const
    {
        const auto it = m_seen.find(index);
        return it == m_seen.end() ? nullptr : &it->second;
    }

    PadKeys& m_keys;
    std::map<int, Seen> m_seen;
};

struct PageOptions
{
    bool viewerFirst = false; // "ships" in the query
    bool stepped = false; // frames only on request, at a fixed frame time (browser tests)
    bool overlay = true; // false: the raw frame, to measure what the display overlay costs
    OverlayQuality quality = OverlayQuality::Automatic; // the vector display's cost, as --quality in the window
};

// Everything the page runs, made once by zb_start.
class Page
{
public:
    explicit Page(PageOptions options)
        : m_options(options)
        , m_random(SeededRandom::fromOs())
        , m_output(m_audio)
        , m_frame(m_random, m_store, m_audio, m_output, pageStartup(options))
        , m_pads(m_frame.game().pads())
    {
        // The fonts the page fetched come first; the embedded "Hyperspace" next.
        setDefaultFontSource(firstFontSource({ [](std::string_view family) -> std::optional<std::vector<std::uint8_t>> {
                                                  const auto it = pageFonts().find(std::string(family));
                                                  if (it == pageFonts().end())
                                                      return std::nullopt;
                                                  return it->second;
                                              },
            assetFontSource([](std::string_view path) { return loadAsset(path); }) }));
        m_frame.game().setInputPoll([this] { m_pads.poll(); });
        // Every real game is recorded, as in the window.
        m_frame.setRecording(true);
        m_frame.onReplayRecorded = [](Replay&& replay) {
            const std::vector<std::uint8_t> bytes = encodeReplay(replay);
            if (bytes.empty()) {
                std::printf("[REPLAY] the game's replay could not be compressed\n");
                return;
            }
            zb_page_keep_replay(bytes.data(), static_cast<int>(bytes.size()),
                static_cast<double>(replay.header.finalScore), static_cast<double>(replay.header.date));
        };
        // The attract mode's turn for the best replay reads the copy the page handed over; a copy that no longer
        // decodes (another version's) leaves the demo playing.
        m_frame.bestReplay = [this]() -> std::optional<Replay> {
            if (m_bestReplay.empty())
                return std::nullopt;
            ReplayReadResult read = decodeReplay(m_bestReplay);
            if (!read.replay) {
                std::printf("[REPLAY] the best kept replay cannot be shown: %s\n", read.error.c_str());
                return std::nullopt;
            }
            return std::move(read.replay);
        };
        askForScoresServer();
    }

    // The best kept replay's file, as the page's storage holds it (empty: none kept).
    void setBestReplay(std::vector<std::uint8_t> bytes)
    {
        m_bestReplay = std::move(bytes);
        m_frame.setBestReplayKept(!m_bestReplay.empty());
    }

    bool initGl()
    {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 1;
        attributes.minorVersion = 0;
        attributes.alpha = false;
        attributes.depth = false;
        attributes.stencil = false;
        attributes.antialias = true;
        attributes.preserveDrawingBuffer = false;
        m_context = emscripten_webgl_create_context(kCanvas, &attributes);
        if (m_context <= 0 || emscripten_webgl_make_context_current(m_context) != EMSCRIPTEN_RESULT_SUCCESS) {
            std::printf("[GAME] no WebGL context\n");
            return false;
        }
        std::string error;
        if (!m_frame.initGl(m_options.overlay, m_options.quality, &error)) {
            std::printf("[GAME] the renderer could not start: %s\n", error.c_str());
            return false;
        }
        return true;
    }

    // The picture over the whole canvas. The page keeps the canvas buffer at its displayed size in device pixels,
    // and the overlay processes at that size, so its lines stay one screen pixel wide on any screen.
    void draw()
    {
        int width = 0, height = 0;
        emscripten_get_canvas_element_size(kCanvas, &width, &height);
        m_frame.present(0, width, height, { 0, 0, width, height });
    }

    // One animation frame: the time since the last one, then the picture.
    void animationFrame(double timeMs)
    {
        const double elapsed = m_lastFrameMs ? timeMs - *m_lastFrameMs : 0.0;
        m_lastFrameMs = timeMs;
        advance(elapsed);
        draw();
    }

    // Time moves by elapsedMs: a replay's recorded frames whose time has come, or the live game; then the answers
    // the network brought since the last frame.
    void advance(double elapsedMs)
    {
        if (m_frame.playingReplay())
            m_frame.advanceReplay(elapsedMs);
        else
            m_frame.advance(elapsedMs);
        if (m_scores)
            m_scores->update();
        else
            m_transport.poll();
    }

    // Starts the replay file in `bytes` as the next frame's game; an empty answer, or why it cannot be played.
    std::string playReplay(std::span<const std::uint8_t> bytes)
    {
        ReplayReadResult read = decodeReplay(bytes);
        if (!read.replay)
            return read.error;
        if (read.replay->header.simulationVersion != kSimulationVersion)
            return "it was recorded by another version of the game (simulation version "
                + std::to_string(read.replay->header.simulationVersion) + "; this one plays "
                + std::to_string(kSimulationVersion) + ")";
        std::string error;
        if (!m_frame.startReplay(std::move(*read.replay), ReplaySource::File, &error))
            return error;
        return {};
    }

    HostFrame& frame() { return m_frame; }

private:
    static StartupOptions pageStartup(const PageOptions& options)
    {
        StartupOptions startup;
        startup.viewerFirst = options.viewerFirst;
        startup.loadIntro = false; // the page decodes it with the browser's decoder and hands it over
        return startup;
    }

    // The page served by a scores server (zenoblast-server --web) plays for the world table as well; served by any
    // other web server, it keeps its local table only and asks nothing more. Play goes on meanwhile: a game started
    // before the answer simply takes no ticket.
    void askForScoresServer()
    {
        m_transport.request("GET", kTicketPath, {}, [this](HttpAnswer answer) {
            if (!isTicketAnswer(answer)) {
                const std::string why = answer.status == 0 ? "no answer" : "status " + std::to_string(answer.status);
                std::printf(
                    "[SCORES] no scores server at this page's origin (%s): the local table only\n", why.c_str());
                return;
            }
            std::printf("[SCORES] this page's origin keeps the world table\n");
            m_scores = std::make_unique<ScoresClient>(
                "", m_transport, m_store, [] { return static_cast<std::int64_t>(emscripten_date_now()); });
            m_scores->attach(m_frame);
        });
    }

    PageOptions m_options;
    SeededRandom m_random;
    LocalStorageKeyValueStore m_store;
    AudioGraph m_audio;
    WebAudioOutput m_output;
    HostFrame m_frame;
    BrowserPads m_pads;
    FetchHttpTransport m_transport;
    std::unique_ptr<ScoresClient> m_scores; // once the page's origin answered a ticket
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE m_context = 0;
    std::optional<double> m_lastFrameMs;
    // The page's storage is asynchronous and the attract mode asks for the best replay at a frame: the page hands
    // its bytes over whenever it learns of a better one, and they wait here.
    std::vector<std::uint8_t> m_bestReplay;
};

Page* g_page = nullptr; // lives as long as the page

EM_BOOL onAnimationFrame(double timeMs, void*)
{
    g_page->animationFrame(timeMs);
    return EM_TRUE;
}

EM_BOOL onKey(int eventType, const EmscriptenKeyboardEvent* event, void*)
{
    int code = static_cast<int>(event->keyCode);
    // The keypad's Enter has Enter's key code; only its name tells them apart.
    if (code == KeyCode::Enter && std::strcmp(event->code, "NumpadEnter") == 0)
        code = KeyCode::NumpadEnter;
    if (code <= 0)
        return EM_FALSE;
    // Every key reaches the surface (any key holds off the title's demo, M toggles the sound), but only the game's
    // own keys are kept from the browser: arrows and Space must not scroll the page, Tab and the rest work as ever.
    g_page->frame().key(code, eventType == EMSCRIPTEN_EVENT_KEYDOWN, event->repeat);
    return isGameKey(code) ? EM_TRUE : EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*)
{
    g_page->frame().releaseKeys();
    g_page->frame().game().pauseForFocusLoss();
    return EM_FALSE;
}

} // namespace
} // namespace zb

using zb::g_page;

// Creates the game in the page's canvas "#game-canvas" and starts it: driven by animation frames, or in stepped mode
// only by zb_step. quality: "auto", "full" or "light" (anything else counts as "auto"). Answers 0 when the canvas
// has no WebGL (the game then runs without a picture).
extern "C" EMSCRIPTEN_KEEPALIVE int zb_start(int viewerFirst, int stepped, int overlay, const char* quality)
{
    if (g_page)
        return 1;
    zb::PageOptions options { viewerFirst != 0, stepped != 0, overlay != 0 };
    if (quality && *quality && !zb::parseOverlayQuality(quality, &options.quality))
        std::printf("[GAME] unknown display quality \"%s\", choosing it by the frame rate\n", quality);
    g_page = new zb::Page(options);
    const bool gl = g_page->initGl();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, zb::onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, zb::onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, zb::onBlur);
    if (!stepped)
        emscripten_request_animation_frame_loop(zb::onAnimationFrame, nullptr);
    else
        g_page->draw();
    return gl ? 1 : 0;
}

// Stepped mode: `frames` refreshes of dtMs each, then one picture.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_step(int frames, double dtMs)
{
    if (!g_page)
        return;
    for (int i = 0; i < frames; ++i)
        g_page->advance(dtMs);
    g_page->draw();
}

// The game state as the headless runner dumps it (JSON text, valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* zb_dump_state()
{
    static std::string text;
    text = g_page ? g_page->frame().dumpState() : "{}";
    return text.c_str();
}

// A touch zone holds (down 1) or lets go of (0) a game key: the fire zone's Space, held apart from the keyboard's.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_touch_key(int code, int down)
{
    if (g_page)
        g_page->frame().touchKey(code, down != 0);
}

// The touch steering target: a fighter x in logical px, or none (NaN) once the steering finger has left.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_set_touch_x(double x)
{
    if (!g_page)
        return;
    if (x == x)
        g_page->frame().surface().registry().set(zb::kTouchXKey, x);
    else
        g_page->frame().surface().registry().set(zb::kTouchXKey, std::optional<double>());
}

// The steering target the game reads: a number, or NaN while there is none.
extern "C" EMSCRIPTEN_KEEPALIVE double zb_touch_x()
{
    const std::optional<double> x = g_page ? g_page->frame().surface().registry().number(zb::kTouchXKey) : std::nullopt;
    return x ? *x : std::nan("");
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* zb_get_shader_name()
{
    static std::string name;
    name = g_page ? std::string(g_page->frame().displayMode().getShaderName()) : "vector";
    return name.c_str();
}

// 1 while the vector display draws at its light level.
extern "C" EMSCRIPTEN_KEEPALIVE int zb_light_display()
{
    return g_page && g_page->frame().lightDisplay() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void zb_set_shader(const char* name)
{
    if (g_page)
        g_page->frame().displayMode().setShader(name);
}

// The page's first gesture: sound may start now.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_audio_unlock()
{
    if (g_page)
        g_page->frame().game().sound().init();
}

// The intro music as the browser decoded it: `channels` planar channels of `frames` floats each at `sampleRate`.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_set_intro(const float* samples, int channels, int frames, int sampleRate)
{
    if (!g_page || channels <= 0 || frames <= 0)
        return;
    zb::AudioBuffer buffer;
    buffer.channels = channels;
    buffer.sampleRate = sampleRate;
    buffer.frames = static_cast<std::size_t>(frames);
    buffer.samples.assign(samples, samples + static_cast<std::size_t>(channels) * buffer.frames);
    g_page->frame().game().sound().setIntro(buffer);
}

// The page was hidden (another tab, a minimised window): a game that is going pauses, as on focus loss.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_page_hidden()
{
    if (!g_page)
        return;
    g_page->frame().releaseKeys();
    g_page->frame().game().pauseForFocusLoss();
}

// A font file for a family, handed over before zb_start (the bytes are copied).
extern "C" EMSCRIPTEN_KEEPALIVE void zb_add_font(const char* family, const std::uint8_t* bytes, int size)
{
    if (family && bytes && size > 0)
        zb::pageFonts()[family].assign(bytes, bytes + size);
}

// 1 while the sound is on.
extern "C" EMSCRIPTEN_KEEPALIVE int zb_sound_on()
{
    return g_page && g_page->frame().game().soundOn() ? 1 : 0;
}

// 1 while a game (not a demo, not over) is on: the page brings the whole field into view when one starts.
extern "C" EMSCRIPTEN_KEEPALIVE int zb_in_game()
{
    // A pad's Start pauses exactly while a real game is going; elsewhere it starts one.
    return g_page && g_page->frame().game().padStartKey() == zb::KeyCode::Pause ? 1 : 0;
}

// Plays a replay file (the bytes are copied): an empty text when it starts at the next frame, else why it cannot
// (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* zb_play_replay(const std::uint8_t* bytes, int size)
{
    static std::string error;
    if (!g_page)
        error = "the game has not started";
    else if (!bytes || size <= 0)
        error = "the file is empty";
    else
        error = g_page->playReplay({ bytes, static_cast<std::size_t>(size) });
    return error.c_str();
}

// The page is going away (closed, reloaded, navigated from): a game being recorded is kept as it stands.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_finish_recording()
{
    if (g_page)
        g_page->frame().finishRecording();
}

// The best replay the page's storage keeps, as its file's bytes (copied; size 0: none), handed over at the start and
// whenever a better game is kept: the title's attract mode shows it every other turn.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_set_best_replay(const std::uint8_t* bytes, int size)
{
    if (!g_page)
        return;
    if (!bytes || size <= 0)
        g_page->setBestReplay({});
    else
        g_page->setBestReplay({ bytes, bytes + size });
}
