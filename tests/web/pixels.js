// Reads a PNG screenshot (8-bit RGB or RGBA, as chromium writes them) and measures how much of it is lit.
'use strict';

const zlib = require('node:zlib');

function decodePng(buffer) {
    let offset = 8;
    let width = 0, height = 0, colourType = 0;
    const data = [];
    while (offset < buffer.length) {
        const length = buffer.readUInt32BE(offset);
        const type = buffer.toString('ascii', offset + 4, offset + 8);
        const body = buffer.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            colourType = body[9];
        } else if (type === 'IDAT') {
            data.push(body);
        }
        offset += 12 + length;
    }
    const channels = colourType === 6 ? 4 : 3;
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const pixels = Buffer.alloc(height * stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const left = x >= channels ? pixels[y * stride + x - channels] : 0;
            const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
            const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
            let value = line[x];
            if (filter === 1) value += left;
            else if (filter === 2) value += up;
            else if (filter === 3) value += (left + up) >> 1;
            else if (filter === 4) {
                const p = left + up - upLeft;
                const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
                value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            pixels[y * stride + x] = value & 0xff;
        }
    }
    return { width, height, channels, pixels };
}

// The share of pixels with any channel above the threshold.
function litFraction(png, threshold = 60) {
    const { width, height, channels, pixels } = decodePng(png);
    let lit = 0;
    for (let i = 0; i < width * height; ++i) {
        const p = i * channels;
        if (Math.max(pixels[p], pixels[p + 1], pixels[p + 2]) > threshold)
            ++lit;
    }
    return lit / (width * height);
}

// The share of lit pixels inside the rectangle [x0, x1) x [y0, y1) of the picture.
function litFractionIn(png, x0, y0, x1, y1, threshold = 60) {
    const { width, channels, pixels } = decodePng(png);
    let lit = 0;
    for (let y = y0; y < y1; ++y) {
        for (let x = x0; x < x1; ++x) {
            const p = (y * width + x) * channels;
            if (Math.max(pixels[p], pixels[p + 1], pixels[p + 2]) > threshold)
                ++lit;
        }
    }
    return lit / ((x1 - x0) * (y1 - y0));
}

// Of the lit pixels, grouped in runs of `ratio` along each row starting at the left edge, the share of runs whose
// pixels are all equal: near 1 when a picture of 1/ratio the size was stretched by nearest pixel, well below when
// it was drawn at the full size.
function doubledShare(png, ratio, threshold = 40) {
    const { width, height, channels, pixels } = decodePng(png);
    let runs = 0, equal = 0;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x + ratio <= width; x += ratio) {
            const first = (y * width + x) * channels;
            if (Math.max(pixels[first], pixels[first + 1], pixels[first + 2]) <= threshold)
                continue;
            ++runs;
            let same = true;
            for (let k = 1; k < ratio && same; ++k) {
                const p = first + k * channels;
                same = pixels[p] === pixels[first] && pixels[p + 1] === pixels[first + 1] && pixels[p + 2] === pixels[first + 2];
            }
            if (same)
                ++equal;
        }
    }
    return runs === 0 ? 1 : equal / runs;
}

// How the colour cast of lit pixels follows the column, as seen in the mean shares of red, green and blue of the
// columns x mod `period` (content and noise average out over many rows; only what depends on the column stays):
// {adjacent, third, ratio}, the mean distance between the casts of neighbouring columns and of columns three
// apart. The CRT display's aperture grille gives every column of its output in turn a red, green and blue cast.
// Drawn one stripe per device pixel, neighbours differ while columns three apart agree (ratio well above 1);
// stretched n times from a smaller picture by nearest pixel, each stripe is n columns wide, so only one neighbour
// in n differs while columns three apart always do (ratio 1/n). Give a period of 3 n to see both.
// Pixels with a channel at its top are left out: the clamp has taken their cast.
function stripeContrast(png, period, threshold = 60) {
    const image = png.pixels ? png : decodePng(png);
    const { width, height, channels, pixels } = image;
    const sums = Array.from({ length: period }, () => [0, 0, 0]);
    const counts = new Array(period).fill(0);
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const p = (y * width + x) * channels;
            const r = pixels[p], g = pixels[p + 1], b = pixels[p + 2];
            const top = Math.max(r, g, b);
            if (top <= threshold || top >= 250)
                continue;
            const sum = r + g + b;
            const k = x % period;
            sums[k][0] += r / sum;
            sums[k][1] += g / sum;
            sums[k][2] += b / sum;
            ++counts[k];
        }
    }
    const cast = sums.map((s, k) => s.map((v) => v / Math.max(counts[k], 1)));
    const distance = (a, b) => Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
    let adjacent = 0, third = 0;
    for (let k = 0; k < period; ++k) {
        adjacent += distance(cast[k], cast[(k + 1) % period]) / period;
        third += distance(cast[k], cast[(k + 3) % period]) / period;
    }
    const count = counts.reduce((a, b) => a + b, 0);
    return { adjacent, third, ratio: adjacent / Math.max(third, 1e-9), count };
}

// The picture as a browser would show it stretched `n` times by nearest pixel from one of 1/n its width: every run
// of n columns takes the colour of its first. (To show that a measure tells the two apart.)
function stretchedColumns(png, n) {
    const image = png.pixels ? png : decodePng(png);
    const { width, height, channels } = image;
    const pixels = Buffer.from(image.pixels);
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const from = (y * width + x - (x % n)) * channels;
            pixels.copy(pixels, (y * width + x) * channels, from, from + channels);
        }
    }
    return { width, height, channels, pixels };
}

module.exports = { decodePng, litFraction, litFractionIn, doubledShare, stripeContrast, stretchedColumns };
