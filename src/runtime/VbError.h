#pragma once
// Run-time errors: an exception carrying VB's number, description and source, and the
// "current error" that the reporters read (VB's Err object).

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tv {

namespace err {
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscript = 9;
inline constexpr int32_t kDivisionByZero = 11;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kBadFileName = 52;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kPathFileAccess = 75;
inline constexpr int32_t kPathNotFound = 76;
inline constexpr int32_t kInvalidNull = 94;
inline constexpr int32_t kObjectRequired = 424;
inline constexpr int32_t kObjectError = -2147221504;  // vbObjectError
}  // namespace err

// VB's standard text for a known error number; "Application-defined or object-defined error"
// otherwise.
std::string describeError(int32_t number);

class VbError : public std::runtime_error {
  public:
    VbError(int32_t number, std::string description, std::string source = {});
    int32_t number() const { return number_; }
    const std::string& description() const { return description_; }
    const std::string& source() const { return source_; }

  private:
    int32_t number_;
    std::string description_;
    std::string source_;
};

// Raises the error; an empty description takes VB's standard text for the number.
[[noreturn]] void raise(int32_t number, std::string description = {}, std::string source = {});

struct ErrObject {
    int32_t Number = 0;
    std::string Description;
    std::string Source;
    void Clear() { *this = {}; }
};

// The current run-time error, filled when a handler catches one.
ErrObject& Err();

// Turns whatever was thrown into the current error (VbError keeps its number; other exceptions
// become error 5 with their message; bad_alloc is error 7). Call inside a catch block.
void captureCurrentException();

}  // namespace tv
