#include "runtime/VbError.h"

#include <map>
#include <new>

namespace tv {

std::string describeError(int32_t number) {
    static const std::map<int32_t, std::string> kTexts = {
        {err::kInvalidCall, "Invalid procedure call or argument"},
        {err::kOverflow, "Overflow"},
        {err::kOutOfMemory, "Out of memory"},
        {err::kSubscript, "Subscript out of range"},
        {err::kDivisionByZero, "Division by zero"},
        {err::kTypeMismatch, "Type mismatch"},
        {err::kBadFileName, "Bad file name or number"},
        {err::kFileNotFound, "File not found"},
        {err::kPathFileAccess, "Path/File access error"},
        {err::kPathNotFound, "Path not found"},
        {err::kInvalidNull, "Invalid use of Null"},
        {err::kObjectRequired, "Object required"},
    };
    const auto it = kTexts.find(number);
    return it != kTexts.end() ? it->second : "Application-defined or object-defined error";
}

VbError::VbError(int32_t number, std::string description, std::string source)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)) {}

void raise(int32_t number, std::string description, std::string source) {
    if (description.empty()) description = describeError(number);
    throw VbError(number, std::move(description), std::move(source));
}

ErrObject& Err() {
    static ErrObject current;
    return current;
}

void captureCurrentException() {
    ErrObject& e = Err();
    try {
        throw;
    } catch (const VbError& error) {
        e = {error.number(), error.description(), error.source()};
    } catch (const std::bad_alloc&) {
        e = {err::kOutOfMemory, describeError(err::kOutOfMemory), {}};
    } catch (const std::exception& error) {
        e = {err::kInvalidCall, error.what(), {}};
    } catch (...) {
        e = {err::kInvalidCall, describeError(err::kInvalidCall), {}};
    }
}

}  // namespace tv
