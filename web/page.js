// The page's start-up: picks the layout, starts the game in it, unlocks sound on the first gesture, and 100 ms
// later wires the display-mode buttons (web layout) or the touch zones (touch layout).
//
// Query words (keys of the query, "?ships" or "?a=1&ships=1"; a value or a longer key that holds the word is not it):
// "ships" starts the ship viewer first, which Escape leaves for the title; "stepped" runs the game only when told, at a fixed
// frame time, through window.zenoblast.step (browser tests on machines too slow for real time); "overlay=off" shows
// the raw frame without the display overlay (to measure what the overlay costs); "quality=full" or "quality=light"
// pins the vector display's cost, which otherwise turns light by itself once frames keep coming late; "audio=script"
// plays the sound through a ScriptProcessorNode even where the browser has AudioWorklet.
'use strict';

(function () {
    const query = window.location.search;
    const params = new URLSearchParams(query);
    // The desktop shell puts its bridge on the page before the page's code runs.
    const shellMode = typeof window.zenoblastShell !== 'undefined';

    const STEER_LEFT = 56; // FIELD_LEFT + 16
    const STEER_RIGHT = 712; // FIELD_RIGHT - 16
    const FLASH_MS = 150;
    // How long the page waits for its font before going on with the fallback face (the game draws its own text).
    const FONT_WAIT_MS = 3000;
    const SET_UP_DELAY_MS = 100;

    const page = {
        ready: false,
        problem: null, // why the game could not start, as the page says it
        module: null,
        layout: null,
        keyEvents: [], // synthetic keys the touch zones sent: {type, code}
        step(frames, dtMs) {
            page.module._zb_step(frames, dtMs === undefined ? 1000 / 60 : dtMs);
        },
        state() {
            return JSON.parse(page.module.UTF8ToString(page.module._zb_dump_state()));
        },
        // The steering target the game reads: a number, or null while there is none.
        touchX() {
            const x = page.module._zb_touch_x();
            return Number.isNaN(x) ? null : x;
        },
        shaderName() {
            return getShaderName();
        },
        // True while the vector display draws at its light level.
        lightDisplay() {
            return page.module._zb_light_display() !== 0;
        },
        audio() {
            const audio = page.module && page.module.zbAudio;
            if (!audio)
                return { state: 'none', path: 'none', blocks: 0, frames: 0, peak: 0, underruns: 0 };
            return {
                state: audio.context.state,
                path: audio.path,
                blocks: audio.blocks,
                frames: audio.frames,
                peak: audio.peak,
                underruns: audio.underruns,
            };
        },
    };
    window.zenoblast = page;

    function isTouchDevice() {
        return 'ontouchstart' in window || (navigator.maxTouchPoints || 0) > 0;
    }

    function selectLayout(touchMode) {
        const body = document.body;
        if (touchMode) {
            body.classList.add('mobile-mode');
            document.getElementById('mobile-cabinet').style.display = 'block';
            document.getElementById('game-container').style.display = 'none';
            document.getElementById('shader-toggle').style.display = 'none';
            document.getElementById('cabinet-screen').appendChild(document.getElementById('game-canvas'));
            return 'touch';
        }
        if (!shellMode) {
            body.classList.add('web-mode');
            return 'web';
        }
        return 'desktop';
    }

    function sendKey(type, keyCode, code, key) {
        page.keyEvents.push({ type: type, code: code });
        const event = new KeyboardEvent(type, { code: code, key: key, bubbles: true, cancelable: true });
        // Browsers leave the legacy key codes of a made-up event at 0; the game reads keys by them.
        Object.defineProperty(event, 'keyCode', { get: function () { return keyCode; } });
        Object.defineProperty(event, 'which', { get: function () { return keyCode; } });
        document.dispatchEvent(event);
    }

    function flash(zone) {
        zone.classList.add('flash');
        setTimeout(function () { zone.classList.remove('flash'); }, FLASH_MS);
    }

    function setTouchX(x) {
        page.module._zb_set_touch_x(x === null ? NaN : x);
    }

    function getShaderName() {
        return page.module.UTF8ToString(page.module._zb_get_shader_name());
    }

    // Calls the game with a text argument in its own memory.
    function withText(module, value, call) {
        const size = module.lengthBytesUTF8(value) + 1;
        const text = module._malloc(size);
        module.stringToUTF8(value, text, size);
        const result = call(text);
        module._free(text);
        return result;
    }

    function setShader(name) {
        withText(page.module, name, function (text) { page.module._zb_set_shader(text); });
    }

    function wireToggleButtons() {
        const buttons = document.querySelectorAll('#shader-toggle button');
        const current = getShaderName();
        buttons.forEach(function (button) {
            if (button.dataset.shader === current)
                button.classList.add('active');
            button.addEventListener('click', function () {
                const active = document.querySelector('#shader-toggle button.active');
                if (active)
                    active.classList.remove('active');
                button.classList.add('active');
                setShader(button.dataset.shader);
            });
        });
    }

    function wireTouchControls() {
        const fire = document.getElementById('touch-fire');
        const swipe = document.getElementById('touch-swipe');
        const display = document.getElementById('touch-display');
        const pause = document.getElementById('touch-pause');

        // Every finger that lands presses Space; only the last one to lift releases it.
        const fireTouches = new Set();
        fire.addEventListener('touchstart', function (event) {
            event.preventDefault();
            for (const touch of event.changedTouches)
                fireTouches.add(touch.identifier);
            flash(fire);
            fire.classList.add('held');
            sendKey('keydown', 32, 'Space', ' ');
        });
        function fireEnd(event, suppress) {
            if (suppress)
                event.preventDefault();
            for (const touch of event.changedTouches)
                fireTouches.delete(touch.identifier);
            if (fireTouches.size === 0) {
                fire.classList.remove('held');
                sendKey('keyup', 32, 'Space', ' ');
            }
        }
        fire.addEventListener('touchend', function (event) { fireEnd(event, true); });
        fire.addEventListener('touchcancel', function (event) { fireEnd(event, false); });

        // The zone's whole width maps onto the fighter's steering range, whatever the screen size.
        function steer(touch) {
            const rect = swipe.getBoundingClientRect();
            const f = Math.min(1, Math.max(0, (touch.clientX - rect.left) / rect.width));
            setTouchX(STEER_LEFT + f * (STEER_RIGHT - STEER_LEFT));
        }
        swipe.addEventListener('touchstart', function (event) {
            event.preventDefault();
            steer(event.changedTouches[event.changedTouches.length - 1]);
            swipe.classList.add('held');
        });
        swipe.addEventListener('touchmove', function (event) {
            event.preventDefault();
            steer(event.changedTouches[event.changedTouches.length - 1]);
        });
        function swipeEnd(event) {
            event.preventDefault();
            const rect = swipe.getBoundingClientRect();
            let inside = false;
            for (const touch of event.touches) {
                if (touch.clientX >= rect.left && touch.clientX <= rect.right && touch.clientY >= rect.top &&
                    touch.clientY <= rect.bottom)
                    inside = true;
            }
            if (!inside) {
                setTouchX(null);
                swipe.classList.remove('held');
            }
        }
        swipe.addEventListener('touchend', swipeEnd);
        swipe.addEventListener('touchcancel', swipeEnd);

        let mode = getShaderName();
        display.addEventListener('touchstart', function (event) {
            event.preventDefault();
            flash(display);
            mode = mode === 'crt' ? 'vector' : 'crt';
            setShader(mode);
        });

        pause.addEventListener('touchstart', function (event) {
            event.preventDefault();
            flash(pause);
            sendKey('keydown', 27, 'Escape', 'Escape');
        });
    }

    // The first real gesture anywhere lets sound start; the listeners go with it.
    function armAudioUnlock() {
        const kinds = ['touchstart', 'touchend', 'click', 'keydown'];
        function unlock(event) {
            if (!event.isTrusted)
                return;
            kinds.forEach(function (kind) { document.removeEventListener(kind, unlock, true); });
            page.module._zb_audio_unlock();
        }
        kinds.forEach(function (kind) { document.addEventListener(kind, unlock, true); });
    }

    // The browser decodes the intro music; the game gets its samples.
    async function loadIntro(module) {
        try {
            const response = await fetch('music/intro.mp3');
            const data = await response.arrayBuffer();
            const decoder = new OfflineAudioContext(2, 1, 48000);
            const decoded = await decoder.decodeAudioData(data);
            const frames = decoded.length;
            const channels = decoded.numberOfChannels;
            const samples = module._malloc(4 * frames * channels);
            for (let c = 0; c < channels; ++c)
                module.HEAPF32.set(decoded.getChannelData(c), (samples >> 2) + c * frames);
            module._zb_set_intro(samples, channels, frames, decoded.sampleRate);
            module._free(samples);
            page.introFrames = frames;
        } catch (error) {
            console.log('[SOUND] no intro music: ' + error);
        }
    }

    // Settles when the font is there, when it cannot be had (blocked, corrupt) or after FONT_WAIT_MS, whichever is
    // first: the page never waits on a font for longer than that.
    function fontOrFallback() {
        const loaded = document.fonts.load('16px "Hyperspace"').then(function () { return document.fonts.ready; });
        const waited = new Promise(function (resolve) { setTimeout(resolve, FONT_WAIT_MS); });
        return Promise.race([loaded, waited]).catch(function () {
            console.log('[PAGE] the page font did not load; going on with the fallback face');
        });
    }

    // Says in the page, in place of the game, why the game cannot start. page.problem holds it for tests.
    function showProblem(text) {
        page.problem = text;
        console.log('[PAGE] cannot start: ' + text);
        let box = document.getElementById('start-problem');
        if (!box) {
            box = document.createElement('div');
            box.id = 'start-problem';
            box.setAttribute('role', 'alert');
            const canvas = document.getElementById('game-canvas');
            canvas.parentNode.insertBefore(box, canvas);
            canvas.style.display = 'none';
        }
        box.textContent = text;
    }

    const NOT_LOADED = 'The game could not be loaded. Check your connection and reload the page.';
    const NO_WEBGL = 'The game needs WebGL to draw, and this browser could not provide it. Turn on hardware ' +
        'acceleration in the browser settings, or try another browser.';

    async function start() {
        await fontOrFallback();
        const touchMode = isTouchDevice();
        page.layout = selectLayout(touchMode);

        if (typeof createZenoblast !== 'function') {
            showProblem(NOT_LOADED);
            return;
        }
        let module;
        try {
            module = await createZenoblast({
                canvas: document.getElementById('game-canvas'),
                zbAudioWorklet: params.get('audio') !== 'script',
            });
        } catch (error) {
            showProblem(NOT_LOADED);
            return;
        }
        page.module = module;
        const viewerFirst = params.has('ships');
        const stepped = params.has('stepped');
        const overlay = params.get('overlay') !== 'off';
        const quality = params.get('quality') || 'auto';
        const drawing = withText(module, quality, function (text) {
            return module._zb_start(viewerFirst ? 1 : 0, stepped ? 1 : 0, overlay ? 1 : 0, text);
        });
        if (!drawing) {
            showProblem(NO_WEBGL);
            return;
        }
        armAudioUnlock();
        loadIntro(module);

        setTimeout(function () {
            if (!touchMode)
                wireToggleButtons();
            if (shellMode)
                document.getElementById('shader-toggle').style.display = 'none';
            if (touchMode)
                wireTouchControls();
            page.ready = true;
        }, SET_UP_DELAY_MS);
    }

    start();
})();
