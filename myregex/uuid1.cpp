/*
 * Builds version-1 UUID text from a clock kept per thread. A thread's first call takes a whole
 * identifier from libuuid and saves its last eight bytes and its timestamp; later calls reuse
 * those bytes and only move the timestamp forward. Threads share no state here, so no lock is
 * taken.
 */
#include "myregex/uuid1.h"

#include <uuid/uuid.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

// 100-ns intervals between the UUID epoch (1582-10-15) and the Unix epoch.
constexpr std::uint64_t kEpochOffset = 0x01B21DD213814000ULL;

std::uint64_t now100ns() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100) +
           kEpochOffset;
}

struct Clock {
    bool seeded = false;
    unsigned char seqAndNode[8];  // clock sequence (with variant) and node, as libuuid drew them
    std::uint64_t last = 0;
};

}  // namespace

std::string newUuid1() {
    thread_local Clock clock;
    uuid_t raw;
    if (!clock.seeded) {
        uuid_generate_time(raw);
        std::memcpy(clock.seqAndNode, raw + 8, 8);
        // The timestamp's low field comes first and each field is big-endian: bytes 6-7 are the
        // top, 4-5 the middle, 0-3 the bottom. Masking raw[6] drops the version digit.
        clock.last = (static_cast<std::uint64_t>(raw[6] & 0x0f) << 56) | (static_cast<std::uint64_t>(raw[7]) << 48) |
                     (static_cast<std::uint64_t>(raw[4]) << 40) | (static_cast<std::uint64_t>(raw[5]) << 32) |
                     (static_cast<std::uint64_t>(raw[0]) << 24) | (static_cast<std::uint64_t>(raw[1]) << 16) |
                     (static_cast<std::uint64_t>(raw[2]) << 8) | raw[3];
        clock.seeded = true;
    } else {
        std::uint64_t t = now100ns();
        // A repeated or backward clock reading still gives a new value: with last at 1000, a
        // reading of 1000 or 900 yields 1001, while 1050 yields 1050.
        clock.last = t > clock.last ? t : clock.last + 1;
        const std::uint64_t t60 = clock.last & 0x0fffffffffffffffULL;
        raw[0] = static_cast<unsigned char>(t60 >> 24);
        raw[1] = static_cast<unsigned char>(t60 >> 16);
        raw[2] = static_cast<unsigned char>(t60 >> 8);
        raw[3] = static_cast<unsigned char>(t60);
        raw[4] = static_cast<unsigned char>(t60 >> 40);
        raw[5] = static_cast<unsigned char>(t60 >> 32);
        raw[6] = static_cast<unsigned char>(0x10 | ((t60 >> 56) & 0x0f));  // version 1
        raw[7] = static_cast<unsigned char>(t60 >> 48);
        std::memcpy(raw + 8, clock.seqAndNode, 8);
    }
    char text[37];
    uuid_unparse_lower(raw, text);
    return std::string(text, 36);
}
