// CP950 and UTF-8 text at the byte edges: conversions both ways, byte lengths, cuts that must
// never split a character, fixed-width fields, and VB's character-wise string functions, on
// valid text and on arbitrary bytes alike.

#include <string>

#include "FuzzSupport.h"
#include "runtime/Cp950.h"
#include "runtime/VbString.h"
#include "util/TextConv.h"

namespace {

using namespace tv;
using fuzz::require;

void onText(std::string_view t, size_t n) {
    (void)toCp950(t);
    (void)charLength(t);
    (void)charMid(t, n % 7 + 1, n % 5);
    (void)Left(t, n);
    (void)Right(t, n);
    (void)Mid(t, n % 9 + 1);
    (void)InStr(t, t.substr(0, n % 3), n % 4 + 1);
    (void)Trim(t);
    (void)UCase(t);
    (void)GetStrokes(t);
    const std::string left = cp950Left(t, n);
    require(t.substr(0, left.size()) == left);
    require(cp950Length(left) <= n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t n = data[0];
    const std::string_view raw = fuzz::text(data + 1, size - 1);
    onText(raw, n);

    const std::string utf8 = fromCp950(raw);
    onText(utf8, n);
    const std::string back = toCp950(utf8);
    require(cp950Length(utf8) == back.size());
    require(fromCp950(back) == utf8);

    const int width = static_cast<int>(n % 64);
    for (auto pad : {StrPadR, StrPadL, StrZeroL}) {
        fuzz::allowingVbErrors([&] {
            require(cp950Length(pad(Variant(utf8), Variant(width))) == static_cast<size_t>(width));
        });
    }
    return 0;
}
