// The CRC-32 that zlib's crc32() computes (the polynomial of gzip and PNG),
// kept here because the recording format needs it in every build, the
// browser's too, where zlib is not at hand.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc (0 to start) over size bytes, as zlib's crc32(crc, data,
// size) does: the CRC of two pieces in turn is that of the two joined.
uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size);
