#pragma once
// Shared by the harnesses: a run-time error is the routines' documented answer to bad input;
// anything else that escapes (or a sanitizer report) is a finding.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/VbError.h"

namespace tv::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

template <class Body>
void allowingVbErrors(Body&& body) {
    try {
        body();
    } catch (const VbError&) {
    }
}

template <class R, class Body>
R tryOr(R fallback, Body&& body) {
    try {
        return body();
    } catch (const VbError&) {
        return fallback;
    }
}

// A failed invariant: abort so that libFuzzer keeps the input.
inline void require(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace tv::fuzz
