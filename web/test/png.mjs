// Small PNG files for the slideshow tests: 8-bit RGB, no colour profile, gamma or
// colour-space chunk, so that a browser decoding them with colorSpaceConversion 'none'
// gives back the very bytes written.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** A PNG of width x height from RGBA bytes (rows width * 4 bytes apart); alpha is dropped. */
export function pngFromRgba(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;   // bits a sample
  header[9] = 2;   // RGB
  const raw = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; ++y) {
    const row = y * (1 + width * 3);
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 3; ++c) raw[row + 1 + x * 3 + c] = rgba[(y * width + x) * 4 + c];
    }
  }
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

/** RGBA bytes of a smooth picture with a few shapes, different for each `kind`, any size. */
export function scenery(width, height, kind) {
  const bytes = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const u = x / width;
      const v = y / height;
      const ring = Math.hypot(u - 0.3 - kind * 0.2, v - 0.5) < 0.2 ? 1 : 0;
      const at = (y * width + x) * 4;
      bytes[at] = (40 + 200 * u + 60 * kind) & 255;
      bytes[at + 1] = ring ? 240 : (30 + 180 * v) & 255;
      bytes[at + 2] = (200 - 150 * u * v + 90 * kind) & 255;
      bytes[at + 3] = 255;
    }
  }
  return bytes;
}
