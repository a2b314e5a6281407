#pragma once
// The objects behind the ADO handles (data layer only).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/Ado.h"
#include "data/Driver.h"

namespace tv {

// Raises one of ADO's own errors with its standard text.
[[noreturn]] void raiseAdo(int32_t number, const std::string& source);

struct ConnectionState {
    std::string provider;
    std::string connectionString;
    int connectionTimeout = 15;
    int commandTimeout = 30;
    tv::Properties properties;
    tv::Errors errors;
    std::unique_ptr<driver::Session> session;
    int transactionLevel = 0;
    std::vector<std::weak_ptr<RecordsetState>> recordsets;

    ~ConnectionState();
    driver::Session& openSession(const char* source);
    void closeRecordsets();

    // Runs a call into the database: the error list is cleared first and holds the provider's
    // errors afterwards when the call failed.
    template <class F>
    decltype(auto) call(F&& body) {
        errors.Clear();
        try {
            return std::forward<F>(body)();
        } catch (const driver::DataError& e) {
            errors.assign(e.errors());
            throw;
        }
    }
};

struct RecordsetState : std::enable_shared_from_this<RecordsetState> {
    std::shared_ptr<ConnectionState> conn;
    std::unique_ptr<driver::Cursor> cursor;
    std::unique_ptr<driver::EditCursor> edit;
    std::vector<driver::Column> columns;
    driver::Row row;
    bool open = false;
    bool bof = true;
    bool eof = true;
    // Updatable recordsets: position in edit->rows(), the row being added, the lock and the
    // assignments not yet written.
    size_t position = 0;
    bool adding = false;
    bool locked = false;
    std::map<int, Variant> changes;

    ~RecordsetState();
    void requireOpen() const;
    void requireRecord() const;
    int indexOf(std::string_view name) const;
    void attach(std::shared_ptr<ConnectionState> connection,
                std::unique_ptr<driver::Cursor> result);
    void attachEditable(std::shared_ptr<ConnectionState> connection,
                        std::unique_ptr<driver::EditCursor> result);
    void assign(int index, const Variant& value);
    void update();
    void cancelUpdate();
    void close();

  private:
    void enlist();
};

struct CommandState {
    CommandState() { parameters.owner_ = this; }
    std::optional<Connection> connection;
    std::string text;
    ado::CommandType type = ado::adCmdUnknown;
    int timeout = 30;
    tv::Parameters parameters;
    // The input values of the last run, kept so that the next run's texts reuse their buffers.
    std::vector<Variant> values;
};

}  // namespace tv
