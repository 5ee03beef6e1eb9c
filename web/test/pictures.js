// The pictures and frame hashes that native_frames.c makes too, so that frames of the
// WebAssembly module and of the native library can be compared by hash.

/** pitch * height bytes of xorshift32 noise from `seed` (the top byte of each step). */
export function noisePicture(byteLength, seed) {
  const bytes = new Uint8Array(byteLength);
  let x = seed >>> 0;
  for (let i = 0; i < byteLength; ++i) {
    x ^= x << 13;
    x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}

export const FROM_SEED = 0x12345678;
export const TO_SEED = 0x9abcdef1;

/** FNV-1a over the colour bytes: bytes 0 to 2 of a 32-bit pixel, both of a 16-bit one. */
export function frameHash(bytes, width, height, bitsPerPixel, pitch) {
  const bytesPerPixel = bitsPerPixel / 8;
  const colourBytes = bytesPerPixel === 4 ? 3 : 2;
  let hash = 2166136261;
  for (let y = 0; y < height; ++y) {
    const row = y * pitch;
    for (let x = 0; x < width; ++x) {
      const pixel = row + x * bytesPerPixel;
      for (let b = 0; b < colourBytes; ++b) hash = Math.imul(hash ^ bytes[pixel + b], 16777619);
    }
  }
  return (hash >>> 0).toString(16).padStart(8, '0');
}
