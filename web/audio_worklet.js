// The last step of the game's sound in the browser, on the browser's audio thread: plays the blocks of interleaved
// stereo samples that the page's thread renders from the game's audio graph and posts over the port. After each
// block it has played it tells the page how far it is, so the page keeps a small queue of blocks ahead of it.
'use strict';

class ZenoblastOutput extends AudioWorkletProcessor {
    constructor() {
        super();
        this.blocks = []; // Float32Array blocks, interleaved left and right, oldest first
        this.offset = 0; // frames of the oldest block already played
        this.received = false; // silence before the first block is the start, not an underrun
        this.played = 0; // frames of the page's blocks played
        this.blocksPlayed = 0;
        this.underruns = 0; // render quanta that found the queue empty, or short
        this.starved = false; // in an underrun now: said once, not every quantum
        this.peak = 0; // largest sample played
        this.port.onmessage = (event) => {
            this.blocks.push(event.data);
            this.received = true;
            this.starved = false;
        };
    }

    report() {
        this.port.postMessage({
            played: this.played,
            blocks: this.blocksPlayed,
            underruns: this.underruns,
            peak: this.peak,
        });
    }

    process(inputs, outputs) {
        const output = outputs[0];
        const left = output[0];
        const right = output.length > 1 ? output[1] : output[0];
        const frames = left.length;
        let i = 0;
        let peak = this.peak;
        while (i < frames && this.blocks.length > 0) {
            const block = this.blocks[0];
            const blockFrames = block.length >> 1;
            const n = Math.min(frames - i, blockFrames - this.offset);
            for (let k = 0; k < n; ++k) {
                const l = block[2 * (this.offset + k)];
                const r = block[2 * (this.offset + k) + 1];
                left[i + k] = l;
                right[i + k] = r;
                peak = Math.max(peak, Math.abs(l), Math.abs(r));
            }
            i += n;
            this.offset += n;
            this.played += n;
            if (this.offset === blockFrames) {
                this.blocks.shift();
                this.offset = 0;
                this.blocksPlayed += 1;
                this.peak = peak;
                this.report();
            }
        }
        this.peak = peak;
        if (i < frames) {
            left.fill(0, i);
            right.fill(0, i);
            if (this.received) {
                this.underruns += 1;
                if (!this.starved)
                    this.report();
                this.starved = true;
            }
        }
        return true;
    }
}

registerProcessor('zenoblast-output', ZenoblastOutput);
