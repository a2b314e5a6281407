// INI text in both encodings: a file from the input, then reads and edits whose names and values
// come from the input too; an edit the text can hold must read back.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "FuzzSupport.h"
#include "runtime/Cp950.h"
#include "util/IniText.h"

namespace {

using tv::IniText;
using tv::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto encoding = in.ConsumeBool() ? IniText::Encoding::Cp950 : IniText::Encoding::Utf8;
    IniText ini(in.ConsumeRandomLengthString(4096), encoding);
    (void)ini.sections();
    while (in.remaining_bytes() > 0) {
        const std::string section = in.ConsumeRandomLengthString(24);
        const std::string key = in.ConsumeRandomLengthString(24);
        const std::string value = in.ConsumeRandomLengthString(48);
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                (void)ini.value(section, key);
                break;
            case 1:
                if (ini.canHold(section, key, value)) {
                    ini.set(section, key, value);
                    require(ini.value(section, key).has_value());
                }
                break;
            case 2:
                (void)ini.erase(section, key);
                break;
            case 3:
                if (ini.canHold(section, "k", "")) {
                    ini.addSection(section);
                }
                break;
        }
        (void)ini.fold(key);
    }
    const IniText again(ini.bytes(), encoding);
    require(again.sections() == ini.sections());
    return 0;
}
