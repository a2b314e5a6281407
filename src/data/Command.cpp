/*
 * Implements the Command object and its Parameters collection on top of the shared CommandState. A
 * Command needs an ActiveConnection whose session is open before Execute, ExecuteRows or
 * Parameters.Refresh can run, and each of these goes through ConnectionState::call so the
 * connection's Errors reflect the outcome. Execute hands a stored procedure the whole parameter
 * list. Text and table commands get only the input values, as positional arguments. Any result
 * cursor is wrapped in a new Recordset tied to the connection.
 */
#include <algorithm>
#include <utility>

#include "data/AdoState.h"
#include "data/ConnectionString.h"

namespace tv {

namespace {

constexpr const char* kCommand = "ADODB.Command";
constexpr const char* kParameters = "ADODB.Parameters";

// Unknown direction counts as input, so parameters whose direction was never set still feed a
// value to text commands.
bool isInput(const Parameter& p) {
    return p.Direction == ado::adParamInput || p.Direction == ado::adParamInputOutput ||
           p.Direction == ado::adParamUnknown;
}

}  // namespace

// ---- Parameters ----

Parameter& Parameters::Item(int index) {
    if (index < 0 || index >= Count()) raiseAdo(ado::err::kItemNotFound, kParameters);
    return items_[static_cast<size_t>(index)];
}

Parameter& Parameters::Item(std::string_view name) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const Parameter& p) {
        // Unnamed parameters never match, even when the requested name is empty too.
        return !p.Name.empty() && driver::equalsNoCase(p.Name, name);
    });
    if (found == items_.end()) raiseAdo(ado::err::kItemNotFound, kParameters);
    return *found;
}

void Parameters::Delete(int index) {
    // Called only for its range check: an out-of-range index raises item-not-found before erase
    // could touch the vector.
    Item(index);
    items_.erase(items_.begin() + index);
}

void Parameters::Refresh() {
    auto& owner = *owner_;
    if (!owner.connection) raiseAdo(ado::err::kNoActiveConnection, kCommand);
    auto& conn = *owner.connection->state_;
    auto& session = conn.openSession(kCommand);
    // Replaces the whole list with the provider's description of the procedure named by the
    // command text, so parameters added by hand are discarded.
    items_ = conn.call([&] { return session.describeProcedure(owner.text); });
}

// ---- Command ----

Command::Command() : state_(std::make_shared<CommandState>()) {}

Connection Command::ActiveConnection() const {
    if (!state_->connection) raiseAdo(ado::err::kNoActiveConnection, kCommand);
    return *state_->connection;
}

void Command::ActiveConnection(const Connection& connection) {
    state_->connection = connection;
}

std::string Command::CommandText() const {
    return state_->text;
}

void Command::CommandText(const std::string& text) {
    state_->text = text;
}

ado::CommandType Command::CommandType() const {
    return state_->type;
}

void Command::CommandType(ado::CommandType type) {
    state_->type = type;
}

int Command::CommandTimeout() const {
    return state_->timeout;
}

void Command::CommandTimeout(int seconds) {
    if (seconds < 0) raiseAdo(ado::err::kArgumentsWrongType, kCommand);
    state_->timeout = seconds;
}

tv::Parameters& Command::Parameters() {
    return state_->parameters;
}

Parameter Command::CreateParameter(const std::string& name, int type,
                                   ado::ParameterDirection direction, int64_t size,
                                   const Variant& value) const {
    // The parameter is only built; it is not added to this command's Parameters.
    return Parameter(name, type, direction, size, value);
}

Recordset Command::Execute(int64_t* recordsAffected) {
    auto& s = *state_;
    if (!s.connection) raiseAdo(ado::err::kNoActiveConnection, kCommand);
    auto connection = s.connection->state_;
    auto& session = connection->openSession(kCommand);
    auto& params = s.parameters.items_;

    std::unique_ptr<driver::Cursor> cursor;
    int64_t affected = -1;
    if (s.type == ado::adCmdStoredProc) {
        // The procedure gets the full list, output parameters included, so its outputs can be
        // written back into those entries.
        auto result =
            connection->call([&] { return session.callProcedure(s.text, params, s.timeout); });
        cursor = std::move(result.cursor);
        affected = result.recordsAffected;
    } else {
        // A table command becomes a SELECT of every column of the named table; any other type runs
        // the text as given.
        const std::string table =
            s.type == ado::adCmdTable ? "SELECT * FROM " + s.text : std::string();
        const std::string& sql = table.empty() ? s.text : table;
        std::vector<Variant>& values = s.values;
        size_t count = 0;
        // Copies input values into the kept buffer in order, overwriting earlier slots. With
        // parameters [in a, out b, in c], count ends at 2 and values holds a, c. The resize then
        // drops any slots left over from a longer earlier run.
        for (const auto& p : params) {
            if (!isInput(p)) continue;
            if (count < values.size()) {
                values[count] = p.Value;
            } else {
                values.push_back(p.Value);
            }
            ++count;
        }
        values.resize(count);
        cursor =
            connection->call([&] { return session.execute(sql, values, &affected, s.timeout); });
    }
    // Stays -1 when the statement returned rows.
    if (recordsAffected) *recordsAffected = affected;
    Recordset rs;
    // Statements that return no rows give no cursor, and the caller then gets a Recordset that was
    // never attached.
    if (cursor) rs.state_->attach(connection, std::move(cursor));
    return rs;
}

int64_t Command::ExecuteRows(std::span<const Variant> values, size_t rows) {
    auto& s = *state_;
    if (!s.connection) raiseAdo(ado::err::kNoActiveConnection, kCommand);
    // values is a flat block, row after row, so its length must be a whole multiple of rows: 6
    // values over 3 rows pass (2 per row), and 7 raise. Zero rows pass only with no values.
    // Procedures and tables are refused because only the command text is run.
    if (s.type == ado::adCmdStoredProc || s.type == ado::adCmdTable ||
        (rows == 0 ? !values.empty() : values.size() % rows != 0))
        raiseAdo(ado::err::kArgumentsWrongType, kCommand);
    auto connection = s.connection->state_;
    auto& session = connection->openSession(kCommand);
    return connection->call([&] { return session.executeRows(s.text, values, rows, s.timeout); });
}

}  // namespace tv
