#pragma once
// Byte buffers: copying, appending and placing, hexadecimal renderings, and the character-wise
// exclusive-or scrambler used for stored passwords.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/Variant.h"

namespace tv {

// The storage bytes of a value: a byte string's own bytes, a text's UTF-16 (low byte first).
Bytes storageBytes(const Variant& value);

// Copies elements 0 … count − 1 (all without a count) into the target, which is not grown; a
// target that is too short is reported (its front has been copied) and gives false.
bool BArrayCopy(const Bytes& source, Bytes& target, std::optional<long> count = std::nullopt);
// Appends up to count elements of the source; an empty source raises 9.
bool BArrayAppend(const Bytes& source, Bytes& target, std::optional<long> count = std::nullopt);
// Places the source at the offset (a number, default 0), growing the target as needed; false for
// an empty source. An offset, or a target upper bound, outside the 32-bit range is reported and
// gives false; memory the system cannot give raises 7.
bool BArrayMove(const Bytes& source, Bytes& target, const Variant& offset = Variant());

// "." and two hex digits and a blank per byte, a new line (CR LF) every `perLine` bytes.
std::string HexDump(const Variant& text, int perLine = 10);
std::string HexDumpA(const Bytes& bytes, int perLine = 10);
// The storage bytes as continuous hex digits: "A" gives "4100".
std::string HexOut(const Variant& text);

// Exclusive-or of each character's CP950 code with the key's, the key repeated; applied twice
// it gives the text back for every CP950 text. A scrambled code that is no CP950 character
// becomes a private-use character standing for that code. An empty key is reported and gives "".
std::string Encrypt(std::string_view text, std::string_view key);
// The stored form of a password: HexOut of Encrypt under the framework key; "" on failure.
std::string PwdCode(std::string_view text);

// The framework key: setting "PwdKey" of section "PARAM" in the parameter file, else the default
// key every program of the family shares.
std::string frameworkKey();

}  // namespace tv
