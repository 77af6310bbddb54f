// The page's start-up: picks the layout, starts the game in it, unlocks sound on the first gesture, and 100 ms
// later wires the display-mode buttons (web layout) or the touch zones (touch layout). Around the game: the canvas
// fitted to the window and drawn at the screen's own pixel density, full screen (F, a double click or double tap),
// a pause when the page is hidden, and offline play through a service worker.
//
// Query words (keys of the query, "?ships" or "?a=1&ships=1"; a value or a longer key that holds the word is not it):
// "ships" starts the ship viewer first, which Escape leaves for the title; "stepped" runs the game only when told, at a fixed
// frame time, through window.zenoblast.step (browser tests on machines too slow for real time); "overlay=off" shows
// the raw frame without the display overlay (to measure what the overlay costs); "quality=full" or "quality=light"
// pins the vector display's cost, which otherwise turns light by itself once frames keep coming late; "audio=script"
// plays the sound through a ScriptProcessorNode even where the browser has AudioWorklet; "replay=URL" loads the
// replay file at that address (this site's, or another that allows it) and plays it, so a link can share a game.
//
// Replays: every real game is recorded; the last one and the 10 best by score are kept in the origin's IndexedDB.
// window.zenoblast.lastReplay() gives the last game's file as bytes, window.zenoblast.playReplay(bytes) plays one,
// and a replay file dropped on the page plays.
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
    const GAME_WIDTH = 768;
    const GAME_HEIGHT = 672;
    const HINT_SHOWN_MS = 2500;
    const HINT_FADE_MS = 400;
    const DOUBLE_TAP_MS = 300;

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
        soundOn() {
            return page.module._zb_sound_on() !== 0;
        },
        fullScreen: false,
        // True while the vector display draws at its light level.
        lightDisplay() {
            return page.module._zb_light_display() !== 0;
        },
        // The last game's replay file (a Uint8Array of its own), or null before any game was kept.
        lastReplay() {
            return replays.last ? replays.last.slice() : null;
        },
        // Plays a replay file (a Uint8Array or an ArrayBuffer): true when it starts; otherwise false, with why in
        // the page and in replayProblem.
        playReplay(bytes) {
            return playReplayBytes(bytes);
        },
        replayProblem: null, // why the last replay the page was given could not be played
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

    // The kept replays: the last game in memory (for lastReplay) and in IndexedDB with the best, each record
    // {bytes, score, date} under "last" or "best:DATE:N". Storage the browser refuses (private windows, a full disk)
    // costs the keeping, never the game.
    const REPLAY_DB = 'zenoblast-replays';
    const REPLAY_STORE = 'replays';
    const BEST_KEPT = 10;
    const MESSAGE_SHOWN_MS = 8000;
    // bestScore: the score of the best game the game was handed for its attract mode (null: none yet).
    const replays = { last: null, db: null, bestScore: null };

    function requestDone(request) {
        return new Promise(function (resolve, reject) {
            request.onsuccess = function () { resolve(request.result); };
            request.onerror = function () { reject(request.error); };
        });
    }

    function transactionDone(transaction) {
        return new Promise(function (resolve, reject) {
            transaction.oncomplete = function () { resolve(); };
            transaction.onabort = transaction.onerror = function () { reject(transaction.error); };
        });
    }

    async function openReplayShelf() {
        if (!window.indexedDB)
            return null;
        const request = indexedDB.open(REPLAY_DB, 1);
        request.onupgradeneeded = function () { request.result.createObjectStore(REPLAY_STORE); };
        return requestDone(request);
    }

    // The best kept, as {key, score, date, bytes}.
    async function bestReplays(store) {
        const range = IDBKeyRange.bound('best:', 'best;', false, true);
        const [keys, records] = await Promise.all([
            requestDone(store.getAllKeys(range)),
            requestDone(store.getAll(range)),
        ]);
        return keys.map(function (key, i) {
            return { key: key, score: records[i].score, date: records[i].date, bytes: records[i].bytes };
        });
    }

    // The game cannot read IndexedDB while a frame runs, so the attract mode's best replay is handed to it whenever
    // a better one is known: at the start and when a game beats it. An equal score leaves the older game, as the
    // kept list does.
    function offerBestReplay(module, bytes, score) {
        if (replays.bestScore !== null && score <= replays.bestScore)
            return;
        replays.bestScore = score;
        const at = module._malloc(Math.max(1, bytes.length));
        module.HEAPU8.set(bytes, at);
        module._zb_set_best_replay(at, bytes.length);
        module._free(at);
    }

    // Keeps a game's replay as the last one, and among the best when it scores above the lowest of a full list (an
    // equal score does not push out an older game).
    async function keepReplay(bytes, score, date) {
        replays.last = bytes;
        offerBestReplay(page.module, bytes, score);
        if (!replays.db)
            return;
        const transaction = replays.db.transaction(REPLAY_STORE, 'readwrite');
        const store = transaction.objectStore(REPLAY_STORE);
        const record = { bytes: bytes, score: score, date: date };
        store.put(record, 'last');
        const best = await bestReplays(store);
        best.sort(function (a, b) { return a.score - b.score || b.date - a.date; });
        if (best.length >= BEST_KEPT) {
            if (score <= best[0].score)
                return transactionDone(transaction);
            store.delete(best[0].key);
        }
        store.put(record, 'best:' + date + ':' + Date.now() + Math.random().toString(36).slice(2, 6));
        return transactionDone(transaction);
    }

    // Opens the shelf and reads what the last visit kept: the last game (unless one was played since) and whether
    // a best one exists.
    async function loadReplayShelf(module) {
        module.zbKeepReplay = function (bytes, score, date) {
            return keepReplay(bytes, score, date).catch(function (error) {
                console.log('[REPLAY] the replay could not be kept: ' + error);
            });
        };
        try {
            replays.db = await openReplayShelf();
            if (!replays.db)
                return;
            const store = replays.db.transaction(REPLAY_STORE, 'readonly').objectStore(REPLAY_STORE);
            const [last, best] = await Promise.all([requestDone(store.get('last')), bestReplays(store)]);
            if (last && !replays.last)
                replays.last = last.bytes;
            best.sort(function (a, b) { return b.score - a.score || a.date - b.date; });
            if (best.length > 0)
                offerBestReplay(module, best[0].bytes, best[0].score);
        } catch (error) {
            console.log('[REPLAY] no replays kept in this browser: ' + error);
            replays.db = null;
        }
    }

    // A message over the page for a few seconds (a replay that cannot be played).
    let messageTimer = null;
    function showReplayMessage(text) {
        page.replayProblem = text;
        console.log('[REPLAY] ' + text);
        let box = document.getElementById('replay-message');
        if (!box) {
            box = document.createElement('div');
            box.id = 'replay-message';
            box.setAttribute('role', 'alert');
            document.body.appendChild(box);
        }
        box.textContent = text;
        box.hidden = false;
        clearTimeout(messageTimer);
        messageTimer = setTimeout(function () { box.hidden = true; }, MESSAGE_SHOWN_MS);
    }

    function playReplayBytes(bytes) {
        if (bytes instanceof ArrayBuffer)
            bytes = new Uint8Array(bytes);
        if (!(bytes instanceof Uint8Array) || !page.module) {
            showReplayMessage('This replay cannot be played: the game has not started or no file was given.');
            return false;
        }
        const module = page.module;
        const at = module._malloc(Math.max(1, bytes.length));
        module.HEAPU8.set(bytes, at);
        const error = module.UTF8ToString(module._zb_play_replay(at, bytes.length));
        module._free(at);
        if (error) {
            showReplayMessage('This replay cannot be played: ' + error + '.');
            return false;
        }
        page.replayProblem = null;
        const box = document.getElementById('replay-message');
        if (box)
            box.hidden = true;
        document.getElementById('game-canvas').focus({ preventScroll: true });
        return true;
    }

    // A file dropped anywhere on the page plays (the first, when several are).
    function wireReplayDrop() {
        function carriesFiles(event) {
            return event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
        }
        document.addEventListener('dragover', function (event) {
            if (!carriesFiles(event))
                return;
            event.preventDefault();
            event.dataTransfer.dropEffect = 'copy';
        });
        document.addEventListener('drop', function (event) {
            if (!carriesFiles(event))
                return;
            event.preventDefault();
            const file = event.dataTransfer.files[0];
            if (!file)
                return;
            file.arrayBuffer().then(playReplayBytes, function (error) {
                showReplayMessage('The dropped file could not be read: ' + error.message);
            });
        });
    }

    // ?replay=URL: fetched (another site must allow it) and played.
    async function playReplayFromQuery(address) {
        let response;
        try {
            response = await fetch(new URL(address, window.location.href));
        } catch (error) {
            // No answer the page may read: the network, or another site that does not share its files (CORS).
            showReplayMessage('The replay at ' + address + ' could not be loaded (' + error.message +
                '). A replay from another site plays only where that site allows it.');
            return;
        }
        if (!response.ok) {
            showReplayMessage('The replay at ' + address + ' could not be loaded (the server answered ' +
                response.status + ').');
            return;
        }
        playReplayBytes(new Uint8Array(await response.arrayBuffer()));
    }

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

    // The canvas's displayed size: its natural 768 x 672 where that fits the window, else as large as fits with
    // the same shape (so a game never has part of its field below the fold); in full screen the fitted size.
    function fitCanvas() {
        const canvas = document.getElementById('game-canvas');
        if (page.layout === 'touch')
            return;
        const w = window.innerWidth, h = window.innerHeight;
        let width = GAME_WIDTH, height = GAME_HEIGHT;
        if (page.fullScreen) {
            // Wider than the game: full height; otherwise full width (halves round up).
            if (w / h > GAME_WIDTH / GAME_HEIGHT) {
                height = h;
                width = Math.round(h * GAME_WIDTH / GAME_HEIGHT);
            } else {
                width = w;
                height = Math.round(w * GAME_HEIGHT / GAME_WIDTH);
            }
        } else if (page.layout === 'web' && (h < GAME_HEIGHT || w < GAME_WIDTH)) {
            const scale = Math.min(h / GAME_HEIGHT, w / GAME_WIDTH);
            width = Math.floor(GAME_WIDTH * scale);
            height = Math.floor(GAME_HEIGHT * scale);
        }
        canvas.style.width = width + 'px';
        canvas.style.height = height + 'px';
    }

    // The canvas's buffer follows its displayed size in device pixels, so the display overlay draws one pixel per
    // screen pixel at any density and size; only the raw frame is scaled (by nearest pixel) to fill it.
    function followCanvasSize() {
        const canvas = document.getElementById('game-canvas');
        function apply(width, height) {
            width = Math.max(1, Math.round(width));
            height = Math.max(1, Math.round(height));
            if (canvas.width === width && canvas.height === height)
                return;
            canvas.width = width;
            canvas.height = height;
            // A new buffer starts blank: draw into it at once rather than at the next frame (in stepped mode there
            // may be none for a while).
            if (page.module)
                page.module._zb_step(0, 0);
        }
        // From the displayed size times the ratio rather than the observer's device-pixel box: headless chromium
        // reports that box unscaled when it emulates a ratio, and both agree on real screens.
        function follow() {
            const rect = canvas.getBoundingClientRect();
            apply(rect.width * window.devicePixelRatio, rect.height * window.devicePixelRatio);
        }
        new ResizeObserver(follow).observe(canvas);
        // The ratio changes when the window moves to another screen or the browser zooms.
        function watchRatio() {
            window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)').addEventListener('change', function () {
                follow();
                watchRatio();
            }, { once: true });
        }
        watchRatio();
    }

    // Once a frame, what the page shows of the game's state: when a game starts the whole field comes into view
    // (the page may have been scrolled to the footer), and the sound zone shows whether the sound is on (M, the
    // zone itself or another tab may have changed it).
    function followGame() {
        const sound = document.getElementById('touch-sound');
        let inGame = false;
        function check() {
            const now = page.module._zb_in_game() !== 0;
            if (now && !inGame)
                document.getElementById('game-canvas').scrollIntoView({ block: 'center', inline: 'nearest' });
            inGame = now;
            sound.classList.toggle('off', !page.soundOn());
            requestAnimationFrame(check);
        }
        requestAnimationFrame(check);
    }

    // Full screen through the browser: the whole page goes full screen, and outside the touch layout the game
    // alone is shown on black at the fitted size, with the hint for leaving.
    let hintTimers = [];
    function showHint(visible) {
        const hint = document.getElementById('fs-hint');
        hintTimers.forEach(clearTimeout);
        hintTimers = [];
        hint.classList.remove('fade-out');
        if (!visible) {
            hint.classList.remove('visible');
            return;
        }
        hint.classList.add('visible');
        hintTimers.push(setTimeout(function () {
            hint.classList.add('fade-out');
            hintTimers.push(setTimeout(function () { hint.classList.remove('visible', 'fade-out'); }, HINT_FADE_MS));
        }, HINT_SHOWN_MS));
    }

    function toggleFullScreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(function () {});
            return;
        }
        const root = document.documentElement;
        if (root.requestFullscreen)
            root.requestFullscreen().catch(function (error) { console.log('[PAGE] no full screen: ' + error); });
    }

    function wireFullScreen() {
        document.addEventListener('fullscreenchange', function () {
            const on = document.fullscreenElement !== null;
            if (on === page.fullScreen)
                return;
            page.fullScreen = on;
            if (page.layout !== 'touch') {
                document.body.classList.toggle('fullscreen-mode', on);
                showHint(on);
            }
            fitCanvas();
        });
        // Runs before the game's own key handler (registered later on the same target): in full screen Escape only
        // leaves it, neither pausing the game nor counting as a key on the title.
        window.addEventListener('keydown', function (event) {
            if (event.key === 'Escape' && page.fullScreen) {
                event.stopImmediatePropagation();
                event.preventDefault();
                document.exitFullscreen().catch(function () {});
                return;
            }
            if (event.code === 'KeyF' && !event.repeat && !event.ctrlKey && !event.altKey && !event.metaKey)
                toggleFullScreen();
        }, true);
        const canvas = document.getElementById('game-canvas');
        canvas.addEventListener('dblclick', toggleFullScreen);
        let lastTap = 0;
        canvas.addEventListener('touchstart', function (event) {
            const now = event.timeStamp;
            if (now - lastTap < DOUBLE_TAP_MS) {
                event.preventDefault();
                toggleFullScreen();
                lastTap = 0;
            } else {
                lastTap = now;
            }
        });
    }

    // A game that is going pauses when the page is hidden (another tab, a minimised window); losing the focus
    // pauses it too (the game's blur handler).
    function wireHiddenPause() {
        document.addEventListener('visibilitychange', function () {
            if (document.hidden)
                page.module._zb_page_hidden();
        });
    }

    // The download button leads to the desktop package when the page's server has it; otherwise it is not shown.
    function checkDownload() {
        const link = document.getElementById('download');
        fetch(link.getAttribute('href'), { method: 'HEAD' })
            .then(function (response) { link.hidden = !response.ok; })
            .catch(function () { link.hidden = true; });
    }

    function registerServiceWorker() {
        if (!('serviceWorker' in navigator) || !window.isSecureContext)
            return;
        navigator.serviceWorker.register('sw.js').catch(function (error) {
            console.log('[PAGE] no offline play: ' + error);
        });
    }

    // The font the game draws the lives diamonds with (the page has no system fonts to fall back on).
    async function fetchFallbackFont() {
        try {
            const response = await fetch('fonts/dejavu-sans.ttf');
            if (!response.ok)
                throw new Error('status ' + response.status);
            return new Uint8Array(await response.arrayBuffer());
        } catch (error) {
            console.log('[TEXT] no fallback font: ' + error);
            return null;
        }
    }

    function sendKey(type, keyCode, code, key) {
        page.keyEvents.push({ type: type, code: code });
        const event = new KeyboardEvent(type, { code: code, key: key, bubbles: true, cancelable: true });
        // Browsers leave the legacy key codes of a made-up event at 0; the game reads keys by them.
        Object.defineProperty(event, 'keyCode', { get: function () { return keyCode; } });
        Object.defineProperty(event, 'which', { get: function () { return keyCode; } });
        document.dispatchEvent(event);
    }

    // A key a touch zone holds: straight to the game as the zone's own, so a finger lifting from the zone lets go
    // of nothing the keyboard or a pad still holds.
    function touchKey(type, keyCode, code) {
        page.keyEvents.push({ type: type, code: code });
        page.module._zb_touch_key(keyCode, type === 'keydown' ? 1 : 0);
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
            touchKey('keydown', 32, 'Space');
        });
        function fireEnd(event, suppress) {
            if (suppress)
                event.preventDefault();
            for (const touch of event.changedTouches)
                fireTouches.delete(touch.identifier);
            if (fireTouches.size === 0) {
                fire.classList.remove('held');
                touchKey('keyup', 32, 'Space');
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

        // M's zone: the same toggle as the key (stored by the game); crossed out while the sound is off.
        const sound = document.getElementById('touch-sound');
        sound.addEventListener('touchstart', function (event) {
            event.preventDefault();
            flash(sound);
            sendKey('keydown', 77, 'KeyM', 'm');
            sendKey('keyup', 77, 'KeyM', 'm');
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
        fitCanvas();
        window.addEventListener('resize', fitCanvas);
        if (!shellMode)
            wireFullScreen();

        if (typeof createZenoblast !== 'function') {
            showProblem(NOT_LOADED);
            return;
        }
        let module, fallbackFont;
        try {
            [module, fallbackFont] = await Promise.all([
                createZenoblast({
                    canvas: document.getElementById('game-canvas'),
                    zbAudioWorklet: params.get('audio') !== 'script',
                }),
                fetchFallbackFont(),
            ]);
        } catch (error) {
            showProblem(NOT_LOADED);
            return;
        }
        page.module = module;
        if (fallbackFont) {
            const bytes = module._malloc(fallbackFont.length);
            module.HEAPU8.set(fallbackFont, bytes);
            withText(module, 'DejaVu Sans', function (text) { module._zb_add_font(text, bytes, fallbackFont.length); });
            module._free(bytes);
        }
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
        const shelf = loadReplayShelf(module);
        wireReplayDrop();
        window.addEventListener('pagehide', function () { module._zb_finish_recording(); });
        followCanvasSize();
        followGame();
        wireHiddenPause();
        if (!shellMode) {
            checkDownload();
            registerServiceWorker();
        }

        setTimeout(function () {
            if (!touchMode)
                wireToggleButtons();
            if (shellMode)
                document.getElementById('shader-toggle').style.display = 'none';
            if (touchMode)
                wireTouchControls();
            shelf.then(function () {
                page.ready = true;
                if (params.get('replay'))
                    playReplayFromQuery(params.get('replay'));
            });
        }, SET_UP_DELAY_MS);
    }

    start();
})();
