#pragma once
// The application functions behind translated statements: the VB functions Jet SQL offers and
// the helpers that Jet's operators are rewritten into. One table serves the translator (names,
// argument counts) and the registration on SQLite.

#include <span>
#include <string_view>
#include <vector>

#include "runtime/Variant.h"

struct sqlite3;

namespace tv::jet {

using Args = std::span<const Variant>;
using FunctionBody = Variant (*)(Args);

struct FunctionSpec {
    std::string_view jetName;  // name in Jet SQL; empty for an operator's helper
    std::string_view sqlName;  // name registered on SQLite
    int minArgs;
    int maxArgs;
    FunctionBody body;
    bool deterministic = true;
};

// Helpers the operators become.
namespace op {
inline constexpr std::string_view kAdd = "jet_add";
inline constexpr std::string_view kSub = "jet_sub";
inline constexpr std::string_view kDiv = "jet_div";
inline constexpr std::string_view kIntDiv = "jet_idiv";
inline constexpr std::string_view kMod = "jet_mod";
inline constexpr std::string_view kPow = "jet_pow";
inline constexpr std::string_view kConcat = "jet_cat";
inline constexpr std::string_view kLike = "jet_like";
inline constexpr std::string_view kXor = "jet_xor";
inline constexpr std::string_view kEqv = "jet_eqv";
inline constexpr std::string_view kImp = "jet_imp";
}  // namespace op

// Jet's aggregates that SQLite lacks, registered by registerAggregates.
namespace aggregate {
inline constexpr std::string_view kFirst = "jet_first";
inline constexpr std::string_view kLast = "jet_last";
inline constexpr std::string_view kStDev = "jet_stdev";
inline constexpr std::string_view kStDevP = "jet_stdevp";
inline constexpr std::string_view kVar = "jet_var";
inline constexpr std::string_view kVarP = "jet_varp";
}  // namespace aggregate

// SQLITE_OK, or the code of the first registration that failed.
int registerAggregates(sqlite3* db);

// The longest text, in bytes, a function may return (the connection's length limit); a longer
// result raises "Out of string space" before it is built.
void checkTextSize(uint64_t bytes);

// The parts of the table, one per source file.
std::span<const FunctionSpec> textFunctions();
std::span<const FunctionSpec> numberFunctions();
std::span<const FunctionSpec> dateFunctions();
std::span<const FunctionSpec> operatorFunctions();

const std::vector<const FunctionSpec*>& allFunctions();
// The function Jet SQL knows by this name (case-insensitive), or nullptr.
const FunctionSpec* findJetFunction(std::string_view name);

// Shared by the bodies.
bool anyNull(Args args);
Variant nullValue();
// Jet's data-type-mismatch error (-2147217913).
[[noreturn]] void dataTypeMismatch();

}  // namespace tv::jet
