/*
 * Implements a recordset over a connection's session in two modes: a read-only cursor fetched one
 * row at a time, or an editable cursor whose rows are held by the driver and walked with a
 * position index. Recordset, Fields and Field all work on one RecordsetState, which holds the
 * open, bof and eof flags, the current row, pending changes and the lock and adding flags. Every
 * driver call goes through the connection's call wrapper. Editing locks the record first, then
 * update writes and commits, or cancelUpdate rolls back; the connection keeps weak references so
 * it can close its recordsets.
 */
#include <algorithm>
#include <utility>

#include "data/AdoState.h"
#include "data/ConnectionString.h"

namespace tv {

namespace {
constexpr const char* kRecordset = "ADODB.Recordset";
constexpr const char* kField = "ADODB.Field";
constexpr const char* kFields = "ADODB.Fields";
}  // namespace

// ---- RecordsetState ----

RecordsetState::~RecordsetState() {
    // A destructor must not throw, so a failing rollback inside close is swallowed here.
    try {
        close();
    } catch (...) {
        // Letting go of a recordset never fails; an unwritten edit is dropped.
    }
}

void RecordsetState::requireOpen() const {
    if (!open) raiseAdo(ado::err::kObjectClosed, kRecordset);
}

void RecordsetState::requireRecord() const {
    requireOpen();
    // While AddNew is pending the new row is current, even when bof or eof is set.
    if ((bof || eof) && !adding) raiseAdo(ado::err::kNoCurrentRecord, kField);
}

int RecordsetState::indexOf(std::string_view name) const {
    requireOpen();
    // Names match without regard to case; with duplicate names the first column wins.
    auto found = std::find_if(columns.begin(), columns.end(), [&](const driver::Column& c) {
        return driver::equalsNoCase(c.name, name);
    });
    if (found == columns.end()) raiseAdo(ado::err::kItemNotFound, kFields);
    return static_cast<int>(found - columns.begin());
}

void RecordsetState::attach(std::shared_ptr<ConnectionState> connection,
                            std::unique_ptr<driver::Cursor> result) {
    conn = std::move(connection);
    cursor = std::move(result);
    columns = cursor->columns();
    // The first row is fetched at once so eof is known; if that fails, the cursor and columns are
    // dropped and open stays false.
    try {
        eof = !conn->call([&] { return cursor->next(row); });
    } catch (...) {
        cursor.reset();
        columns.clear();
        throw;
    }
    // An empty result has both bof and eof true.
    bof = eof;
    open = true;
    enlist();
}

void RecordsetState::attachEditable(std::shared_ptr<ConnectionState> connection,
                                    std::unique_ptr<driver::EditCursor> result) {
    conn = std::move(connection);
    edit = std::move(result);
    columns = edit->columns();
    open = true;
    enlist();
    position = 0;
    // Position 0 with no rows makes eof and bof both true and leaves row untouched.
    eof = edit->rows().empty();
    bof = eof;
    if (!eof) row = edit->rows().front();
}

// The connection closes its recordsets when it closes.
void RecordsetState::enlist() {
    // Expired entries are pruned on each enlist so the list does not collect dead recordsets.
    auto& list = conn->recordsets;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::weak_ptr<RecordsetState>& w) { return w.expired(); }),
               list.end());
    list.push_back(weak_from_this());
}

void RecordsetState::assign(int index, const Variant& value) {
    requireOpen();
    if (!edit) raiseAdo(ado::err::kFeatureNotAvailable, kField);
    requireRecord();
    // The first assignment to a record locks it and rereads the stored row; if the reread fails,
    // cancelUpdate releases the lock before the error is rethrown.
    if (!locked) {
        conn->call([&] { edit->lock(); });
        locked = true;
        if (!adding) {
            try {
                row = conn->call([&] { return edit->reread(position); });
            } catch (...) {
                cancelUpdate();
                throw;
            }
        }
    }
    // The change is kept for write and mirrored into row so Value reads it back.
    changes[index] = value;
    row[static_cast<size_t>(index)] = value;
}

void RecordsetState::update() {
    requireOpen();
    if (!edit) raiseAdo(ado::err::kFeatureNotAvailable, kRecordset);
    // With nothing pending, update does nothing and needs no current record.
    if (!adding && changes.empty() && !locked) return;
    requireRecord();
    try {
        conn->call([&] {
            if (!locked) {
                edit->lock();
                locked = true;
            }
            // No target means an insert; write returns the row's position, which becomes current.
            const auto target = adding ? std::nullopt : std::optional<size_t>(position);
            position = edit->write(target, changes);
            edit->commit();
        });
    } catch (...) {
        // A failed write or commit rolls back and drops all pending changes before rethrowing.
        cancelUpdate();
        throw;
    }
    locked = false;
    adding = false;
    changes.clear();
    row = edit->rows()[position];
    bof = eof = false;
}

void RecordsetState::cancelUpdate() {
    if (locked) {
        locked = false;
        conn->call([&] { edit->rollback(); });
    }
    changes.clear();
    if (adding) {
        adding = false;
        // Cancelling AddNew restores the flags from position, e.g. 3 rows at position 3 gives eof
        // true and bof false.
        eof = position >= edit->rows().size();
        bof = edit->rows().empty();
    }
    // Reloads the stored row, discarding values assigned but not written.
    if (!eof && !bof) row = edit->rows()[position];
}

void RecordsetState::close() {
    if (!open) return;
    if (edit) cancelUpdate();
    cursor.reset();
    edit.reset();
    columns.clear();
    row.clear();
    open = false;
    bof = eof = true;
}

// ---- Field, Fields ----

std::string Field::Name() const {
    rs_->requireOpen();
    return rs_->columns.at(static_cast<size_t>(index_)).name;
}

int Field::Type() const {
    rs_->requireOpen();
    return rs_->columns.at(static_cast<size_t>(index_)).type;
}

int64_t Field::DefinedSize() const {
    rs_->requireOpen();
    return rs_->columns.at(static_cast<size_t>(index_)).definedSize;
}

Variant Field::Value() const {
    rs_->requireRecord();
    return rs_->row.at(static_cast<size_t>(index_));
}

void Field::setValue(const Variant& value) const {
    rs_->assign(index_, value);
}

int Fields::Count() const {
    // A closed recordset reports no fields instead of raising.
    return rs_->open ? static_cast<int>(rs_->columns.size()) : 0;
}

Field Fields::Item(int index) const {
    rs_->requireOpen();
    if (index < 0 || index >= Count()) raiseAdo(ado::err::kItemNotFound, kFields);
    return Field(rs_, index);
}

Field Fields::Item(std::string_view name) const {
    return Field(rs_, rs_->indexOf(name));
}

// ---- Recordset ----

Recordset::Recordset() : state_(std::make_shared<RecordsetState>()) {}

void Recordset::Open(const std::string& source, Connection& activeConnection,
                     ado::CursorType cursorType, ado::LockType lockType) {
    auto& s = *state_;
    if (s.open) raiseAdo(ado::err::kObjectOpen, kRecordset);
    auto connection = activeConnection.state_;
    auto& session = connection->openSession(kRecordset);
    // Only a cursor type other than forward-only together with a lock type other than read-only
    // opens an editable cursor; anything else executes the source as a plain statement.
    const bool updatable = lockType != ado::adLockReadOnly && cursorType != ado::adOpenForwardOnly;
    if (updatable) {
        auto result = connection->call([&] { return session.openEditable(source); });
        s.attachEditable(connection, std::move(result));
    } else {
        int64_t affected = -1;
        auto result = connection->call(
            [&] { return session.execute(source, {}, &affected, connection->commandTimeout); });
        if (!result) return;  // not a row-returning statement: the recordset stays closed
        s.attach(connection, std::move(result));
    }
}

void Recordset::Close() {
    state_->requireOpen();
    state_->close();
}

int Recordset::State() const {
    return state_->open ? ado::adStateOpen : ado::adStateClosed;
}

bool Recordset::Eof() const {
    state_->requireOpen();
    // While AddNew is pending, Eof and Bof report false.
    return state_->eof && !state_->adding;
}

bool Recordset::Bof() const {
    state_->requireOpen();
    return state_->bof && !state_->adding;
}

void Recordset::MoveNext() {
    auto& s = *state_;
    s.requireOpen();
    if (s.eof && !s.adding) raiseAdo(ado::err::kNoCurrentRecord, kRecordset);
    if (s.edit) {
        // Moving on first writes any pending new row or changes.
        if (s.adding || !s.changes.empty()) s.update();
        s.bof = false;
        // E.g. with 2 rows, moving from position 1 to 2 sets eof and keeps the last row in row.
        s.eof = ++s.position >= s.edit->rows().size();
        if (!s.eof) s.row = s.edit->rows()[s.position];
        return;
    }
    s.bof = false;
    s.eof = !s.conn->call([&] { return s.cursor->next(s.row); });
    // The cursor is released once exhausted; a later MoveNext raises because eof is set.
    if (s.eof) s.cursor.reset();
}

int64_t Recordset::RecordCount() const {
    state_->requireOpen();
    // A read-only cursor cannot count its rows, so -1 is returned.
    return state_->edit ? static_cast<int64_t>(state_->edit->rows().size()) : -1;
}

tv::Fields Recordset::Fields() const {
    return tv::Fields(state_);
}

void Recordset::AddNew() {
    auto& s = *state_;
    s.requireOpen();
    if (!s.edit) raiseAdo(ado::err::kFeatureNotAvailable, kRecordset);
    // Pending edits are written before the new row starts as one Null per column.
    if (s.adding || !s.changes.empty()) s.update();
    s.adding = true;
    s.row.assign(s.columns.size(), Variant::Null());
}

void Recordset::Update() {
    state_->update();
}

void Recordset::CancelUpdate() {
    state_->requireOpen();
    state_->cancelUpdate();
}

bool Recordset::editing() const {
    // True while a new row is pending or a record is locked for editing.
    return state_->adding || state_->locked;
}

}  // namespace tv
