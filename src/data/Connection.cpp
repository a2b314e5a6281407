/*
 * Implements the Connection object, ADO error raising and the Errors and Properties collections,
 * all around a shared ConnectionState. Open merges the connection string, previously set
 * properties and the user and password arguments into one key list, chooses the provider and asks
 * the driver layer for a session. Most other operations need that session and go through
 * ConnectionState::call. Transactions are tracked by a single level on the state. Closing or
 * destroying the connection first closes every Recordset still registered with it.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "data/AdoState.h"
#include "data/ConnectionString.h"
#include "runtime/VbError.h"

namespace tv {

namespace {

struct AdoMessage {
    int32_t number;
    const char* text;
};

// Standard texts looked up by number in raiseAdo; a number not listed here is raised with empty
// text.
constexpr std::array<AdoMessage, 9> kAdoMessages{{
    {ado::err::kNoCurrentRecord,
     "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
     "requires a current record."},
    {ado::err::kArgumentsWrongType,
     "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
     "another."},
    {ado::err::kFeatureNotAvailable,
     "Current Recordset does not support updating. This may be a limitation of the provider, or "
     "of the selected locktype."},
    {ado::err::kItemNotFound,
     "Item cannot be found in the collection corresponding to the requested name or ordinal."},
    {ado::err::kObjectClosed, "Operation is not allowed when the object is closed."},
    {ado::err::kObjectOpen, "Operation is not allowed when the object is open."},
    {ado::err::kProviderNotFound, "Provider cannot be found. It may not be properly installed."},
    {ado::err::kNoActiveConnection,
     "The connection cannot be used to perform this operation. It is either closed or invalid "
     "in this context."},
    {ado::err::kInTransaction,
     "Connection object cannot be explicitly closed while in a transaction."},
}};

// The provider ADO uses when a connection string names none.
constexpr const char* kDefaultProvider = "MSDASQL";

// The connection string with secret values left out.
std::string withoutSecrets(const std::string& text) {
    const auto pairs = driver::parseConnectionString(text);
    const bool hasSecret = std::any_of(pairs.begin(), pairs.end(), [](const driver::Pair& p) {
        return driver::isPasswordKey(p.key) && !p.value.empty();
    });
    // The string goes back word for word when nothing needs hiding or when Persist Security Info
    // is True. Otherwise it is rebuilt from the parsed pairs without the secrets: 'Data
    // Source=a.db; Password=x' reads back as 'Data Source=a.db;'.
    if (!hasSecret ||
        driver::equalsNoCase(driver::findValue(pairs, "Persist Security Info"), "True"))
        return text;
    std::vector<driver::Pair> kept;
    std::copy_if(pairs.begin(), pairs.end(), std::back_inserter(kept), [](const driver::Pair& p) {
        return !(driver::isPasswordKey(p.key) && !p.value.empty());
    });
    std::string out;
    for (const auto& [key, value] : kept) out += key + "=" + value + ";";
    return out;
}

}  // namespace

void raiseAdo(int32_t number, const std::string& source) {
    auto found = std::find_if(kAdoMessages.begin(), kAdoMessages.end(),
                              [&](const AdoMessage& m) { return m.number == number; });
    raise(number, found == kAdoMessages.end() ? std::string() : found->text, source);
}

// ---- Errors, Properties ----

const Error& Errors::Item(int index) const {
    if (index < 0 || index >= Count()) raiseAdo(ado::err::kItemNotFound, "ADODB.Errors");
    return items_[static_cast<size_t>(index)];
}

const Property& Properties::Item(int index) const {
    if (index < 0 || index >= Count()) raiseAdo(ado::err::kItemNotFound, "ADODB.Properties");
    return items_[static_cast<size_t>(index)];
}

const Property& Properties::Item(std::string_view name) const {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const Property& p) {
        return driver::equalsNoCase(p.Name, name);
    });
    if (found == items_.end()) raiseAdo(ado::err::kItemNotFound, "ADODB.Properties");
    return *found;
}

bool Properties::has(std::string_view name) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const Property& p) { return driver::equalsNoCase(p.Name, name); });
}

void Properties::set(std::string_view name, const Variant& value) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const Property& p) {
        return driver::equalsNoCase(p.Name, name);
    });
    if (found != items_.end()) {
        found->Value = value;
        return;
    }
    // Names not found are appended as text-typed properties, so set both updates and creates;
    // matching ignores case.
    items_.push_back(Property{std::string(name), ado::adVarWChar, value, 0});
}

// ---- ConnectionState ----

ConnectionState::~ConnectionState() {
    // Recordsets are closed first, while the session they read from is still alive; the session
    // member itself is destroyed only after this body.
    closeRecordsets();
    if (session && transactionLevel > 0) {
        try {
            session->rollback();
        } catch (...) {
            // A connection that goes away drops its open transaction whatever happens.
        }
    }
}

driver::Session& ConnectionState::openSession(const char* source) {
    // Operations that start here fail with no-active-connection when the connection is closed,
    // naming the calling object as the source.
    if (!session) raiseAdo(ado::err::kNoActiveConnection, source);
    return *session;
}

void ConnectionState::closeRecordsets() {
    for (auto& weak : recordsets) {
        // Recordsets already destroyed have expired weak pointers and are skipped. The list is
        // then emptied, since every live one is now closed.
        if (auto rs = weak.lock()) rs->close();
    }
    recordsets.clear();
}

// ---- Connection ----

Connection::Connection() : state_(std::make_shared<ConnectionState>()) {}

void Connection::Open(const std::string& connectionString, const std::string& userId,
                      const std::string& password) {
    auto& s = *state_;
    if (s.session) raiseAdo(ado::err::kObjectOpen, "ADODB.Connection");
    // An empty argument keeps the string set earlier through ConnectionString.
    if (!connectionString.empty()) s.connectionString = connectionString;

    auto pairs = driver::parseConnectionString(s.connectionString);
    // Properties set before opening become keys only when the string lacks them, so the string
    // wins. The User ID and Password arguments are appended last, and because findValue takes the
    // last match, they override the string.
    for (const auto& p : s.properties) {
        if (!driver::hasKey(pairs, p.Name)) pairs.push_back({p.Name, p.Value.text()});
    }
    if (!userId.empty()) pairs.push_back({"User ID", userId});
    if (!password.empty()) pairs.push_back({"Password", password});

    driver::Options options;
    // Provider comes from the string first, then from the Provider property, then the default. The
    // Provider key itself is not passed on to the driver.
    options.provider = driver::findValue(pairs, "Provider");
    if (options.provider.empty()) options.provider = s.provider;
    if (options.provider.empty()) options.provider = kDefaultProvider;
    std::copy_if(pairs.begin(), pairs.end(), std::back_inserter(options.pairs),
                 [](const driver::Pair& p) { return !driver::equalsNoCase(p.key, "Provider"); });
    options.connectionTimeout = s.connectionTimeout;

    // The provider is recorded only after the driver has opened a session, so a failed open leaves
    // it as it was.
    s.session = s.call([&] { return driver::open(options); });
    s.provider = options.provider;
    s.session->setCommandTimeout(s.commandTimeout);

    // Properties are rebuilt from the keys actually used, with password values blanked. The
    // session's facts are laid over them and win on a shared name.
    tv::Properties opened;
    for (const auto& p : options.pairs) {
        opened.set(p.key, driver::isPasswordKey(p.key) ? Variant(std::string()) : Variant(p.value));
    }
    for (const auto& fact : s.session->facts()) opened.set(fact.Name, fact.Value);
    s.properties = std::move(opened);
}

void Connection::Close() {
    auto& s = *state_;
    if (!s.session) raiseAdo(ado::err::kObjectClosed, "ADODB.Connection");
    // Closing inside a transaction is refused, so Close never drops a pending transaction.
    if (s.transactionLevel > 0) raiseAdo(ado::err::kInTransaction, "ADODB.Connection");
    s.closeRecordsets();
    s.session.reset();
}

int Connection::State() const {
    return state_->session ? ado::adStateOpen : ado::adStateClosed;
}

Recordset Connection::Execute(const std::string& commandText, int64_t* recordsAffected) {
    auto& s = *state_;
    auto& session = s.openSession("ADODB.Connection");
    int64_t affected = -1;
    auto cursor =
        s.call([&] { return session.execute(commandText, {}, &affected, s.commandTimeout); });
    if (recordsAffected) *recordsAffected = affected;
    Recordset rs;
    // Statements without rows give no cursor, and the caller gets an unopened Recordset. The
    // affected count stays -1 for statements that return rows.
    if (cursor) rs.state_->attach(state_, std::move(cursor));
    return rs;
}

int Connection::BeginTrans() {
    auto& s = *state_;
    auto& session = s.openSession("ADODB.Connection");
    // Only one level is supported; a second BeginTrans raises instead of nesting.
    if (s.transactionLevel > 0) {
        driver::fail(ado::err::kFail, "Nested transactions are not supported.", "ADODB.Connection");
    }
    s.call([&] { session.begin(); });
    // The level is set only after begin has succeeded; the returned 1 is the new level.
    return s.transactionLevel = 1;
}

void Connection::CommitTrans() {
    auto& s = *state_;
    auto& session = s.openSession("ADODB.Connection");
    if (s.transactionLevel == 0) {
        driver::fail(ado::err::kNoTransaction, "No transaction is active.", "ADODB.Connection");
    }
    s.call([&] { session.commit(); });
    // Cleared only when commit succeeds, so a failed commit still counts as an open transaction.
    s.transactionLevel = 0;
}

void Connection::RollbackTrans() {
    auto& s = *state_;
    auto& session = s.openSession("ADODB.Connection");
    if (s.transactionLevel == 0) {
        driver::fail(ado::err::kNoTransaction, "No transaction is active.", "ADODB.Connection");
    }
    // Cleared before the rollback call, so even a failed rollback leaves the connection outside
    // the transaction and Close allowed.
    s.transactionLevel = 0;
    s.call([&] { session.rollback(); });
}

std::string Connection::Provider() const {
    // An empty provider reads back as the default one.
    return state_->provider.empty() ? kDefaultProvider : state_->provider;
}

void Connection::Provider(const std::string& name) {
    if (state_->session) raiseAdo(ado::err::kObjectOpen, "ADODB.Connection");
    state_->provider = name;
}

std::string Connection::ConnectionString() const {
    return withoutSecrets(state_->connectionString);
}

void Connection::ConnectionString(const std::string& text) {
    if (state_->session) raiseAdo(ado::err::kObjectOpen, "ADODB.Connection");
    state_->connectionString = text;
}

int Connection::ConnectionTimeout() const {
    return state_->connectionTimeout;
}

void Connection::ConnectionTimeout(int seconds) {
    if (state_->session) raiseAdo(ado::err::kObjectOpen, "ADODB.Connection");
    if (seconds < 0) raiseAdo(ado::err::kArgumentsWrongType, "ADODB.Connection");
    state_->connectionTimeout = seconds;
}

int Connection::CommandTimeout() const {
    return state_->commandTimeout;
}

void Connection::CommandTimeout(int seconds) {
    if (seconds < 0) raiseAdo(ado::err::kArgumentsWrongType, "ADODB.Connection");
    state_->commandTimeout = seconds;
    // Unlike Command's timeout, this one is also pushed to an open session at once, besides being
    // kept for the next Open.
    if (state_->session) state_->session->setCommandTimeout(seconds);
}

tv::Properties& Connection::Properties() {
    return state_->properties;
}

tv::Errors& Connection::Errors() {
    return state_->errors;
}

}  // namespace tv
