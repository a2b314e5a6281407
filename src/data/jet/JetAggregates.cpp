// Jet's aggregates that SQLite has no counterpart for: First and Last take the value of the
// group's first and last row as read (Null included), the statistics skip Nulls.

#include <sqlite3.h>

#include <cmath>
#include <new>

#include "data/jet/JetFunctions.h"

namespace tv::jet {

namespace {

// ---- First, Last ----

struct Kept {
    sqlite3_value* value;
    bool seen;
};

template <bool Last>
void keepStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* kept = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
    if (!kept) return sqlite3_result_error_nomem(ctx);
    if (kept->seen && !Last) return;
    sqlite3_value_free(kept->value);
    kept->value = sqlite3_value_dup(argv[0]);
    kept->seen = true;
}

void keepFinal(sqlite3_context* ctx) {
    auto* kept = static_cast<Kept*>(sqlite3_aggregate_context(ctx, 0));
    if (!kept || !kept->value) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, kept->value);
    sqlite3_value_free(kept->value);
}

// ---- StDev, StDevP, Var, VarP (Welford's running mean and sum of squares) ----

struct Spread {
    int64_t count;
    double mean;
    double squares;
};

void spreadStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, sizeof(Spread)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    const double x = sqlite3_value_double(argv[0]);
    ++s->count;
    const double delta = x - s->mean;
    s->mean += delta / static_cast<double>(s->count);
    s->squares += delta * (x - s->mean);
}

// The sample forms need two values, the population forms one; fewer give Null.
template <bool Sample, bool Root>
void spreadFinal(sqlite3_context* ctx) {
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, 0));
    const int64_t needed = Sample ? 2 : 1;
    if (!s || s->count < needed) return sqlite3_result_null(ctx);
    const double variance = s->squares / static_cast<double>(s->count - (Sample ? 1 : 0));
    sqlite3_result_double(ctx, Root ? std::sqrt(variance) : variance);
}

using Step = void (*)(sqlite3_context*, int, sqlite3_value**);
using Final = void (*)(sqlite3_context*);

struct AggregateSpec {
    std::string_view name;
    Step step;
    Final final;
};

constexpr AggregateSpec kAggregates[] = {
    {aggregate::kFirst, keepStep<false>, keepFinal},
    {aggregate::kLast, keepStep<true>, keepFinal},
    {aggregate::kStDev, spreadStep, spreadFinal<true, true>},
    {aggregate::kStDevP, spreadStep, spreadFinal<false, true>},
    {aggregate::kVar, spreadStep, spreadFinal<true, false>},
    {aggregate::kVarP, spreadStep, spreadFinal<false, false>},
};

}  // namespace

int registerAggregates(sqlite3* db) {
    for (const AggregateSpec& a : kAggregates) {
        const std::string name(a.name);
        const int rc =
            sqlite3_create_function_v2(db, name.c_str(), 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr,
                                       nullptr, a.step, a.final, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace tv::jet
