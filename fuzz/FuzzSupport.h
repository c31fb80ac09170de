#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

// A broken invariant is a finding like a crash: libFuzzer keeps the input
// that aborted. Checks stay on in every build type.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

inline std::string_view fuzzBytes(const std::uint8_t *data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char *>(data), size);
}

// Splits the input into the first piece (up to the first zero byte) and the
// rest, for targets that take two texts.
inline std::pair<std::string_view, std::string_view> splitAtZero(std::string_view bytes)
{
    const std::size_t zero = bytes.find('\0');
    if (zero == std::string_view::npos)
        return {bytes, {}};
    return {bytes.substr(0, zero), bytes.substr(zero + 1)};
}

// Once per process: log4cplus initialised with every line dropped, and Qt's
// messages dropped, so that the parsers' own logging runs but costs no
// terminal output per input.
void quietLogging();

// A file path of this process's own in the temporary folder, for code that
// reads or writes a named file. libFuzzer ends the process without running
// exit handlers, so a target removes the file after each input.
const QString &scratchFile(const char *name);
