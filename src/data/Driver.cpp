/*
 * Picks the driver for a provider name and supplies the pieces shared by the drivers: the
 * DataError exception, fail for raising a single error, and the default executeRows that runs one
 * row at a time.
 */
#include "data/Driver.h"

#include <algorithm>
#include <array>

#include "data/AdoState.h"

namespace tv::driver {

namespace {

using Opener = std::unique_ptr<Session> (*)(const Options&);

struct ProviderEntry {
    std::string_view prefix;  // the provider name without its version suffix
    Opener open;
};

// Matched by case-insensitive prefix in this order, so a name with a version suffix still finds
// its driver; the first match wins.
constexpr std::array<ProviderEntry, 7> kProviders{{
    {"Microsoft.Jet.OLEDB", openJetSqlite},
    {"Microsoft.ACE.OLEDB", openJetSqlite},
    {"MSDASQL", openOdbc},
    {"SQLOLEDB", openOdbc},
    {"SQLNCLI", openOdbc},
    {"MSOLEDBSQL", openOdbc},
    {"MSDAORA", openOdbc},
}};

}  // namespace

DataError::DataError(std::vector<Error> errors)
    : VbError(errors.front().Number, errors.front().Description, errors.front().Source),
      errors_(std::move(errors)) {}

void fail(int32_t number, const std::string& description, const std::string& source,
          const std::string& sqlState, int32_t nativeError) {
    throw DataError({Error{number, description, source, sqlState, nativeError}});
}

int64_t Session::executeRows(const std::string& sql, std::span<const Variant> params, size_t rows,
                             int timeoutSeconds) {
    // Each row takes params.size() / rows values, so 6 values over 3 rows run as [0,1], [2,3] and
    // [4,5].
    const size_t width = rows ? params.size() / rows : 0;
    std::vector<Variant> row;
    int64_t total = 0;
    for (size_t index = 0; index < rows; ++index) {
        const auto first = params.begin() + static_cast<std::ptrdiff_t>(index * width);
        row.assign(first, first + static_cast<std::ptrdiff_t>(width));
        int64_t affected = 0;
        execute(sql, row, &affected, timeoutSeconds);
        // Any returned cursor is discarded, and negative counts, such as -1 from a statement that
        // returns rows, add nothing.
        total += std::max<int64_t>(affected, 0);
    }
    return total;
}

std::unique_ptr<Session> open(const Options& options) {
    auto found = std::find_if(kProviders.begin(), kProviders.end(), [&](const ProviderEntry& e) {
        return startsWithNoCase(options.provider, e.prefix);
    });
    // A provider that matches no entry raises provider-not-found.
    if (found == kProviders.end()) raiseAdo(ado::err::kProviderNotFound, "ADODB.Connection");
    return found->open(options);
}

}  // namespace tv::driver
