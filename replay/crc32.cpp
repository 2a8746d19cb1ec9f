/*
 * Folds data into a CRC-32 a byte at a time, through a table built at compile time that holds
 * eight single-bit steps for each byte value.
 */
#include "replay/crc32.h"

#include <array>

namespace {

// The bit-reversed polynomial x^32 + x^26 + x^23 + ... + x + 1.
constexpr uint32_t POLYNOMIAL = 0xEDB88320u;

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; bit++)
            value = value & 1 ? (value >> 1) ^ POLYNOMIAL : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> TABLE = makeTable();

} // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
    // Undoes the inversion of the previous call's result, so pieces chain; size 0 returns crc
    // unchanged.
    crc = ~crc;
    for (size_t i = 0; i < size; i++)
        crc = TABLE[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
