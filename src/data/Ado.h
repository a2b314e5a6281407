#pragma once
// The ADO-shaped data access of the program: Connection, Recordset, Field, Command and their
// collections, over one driver per kind of database (data/Driver.h).
//
// Objects behave like VB object references: copying a Connection, Recordset or Command gives a
// second reference to the same object; assigning a fresh object (conn = Connection()) lets go of
// the old one, which closes when its last reference goes. A default-constructed object is the
// "New" object: closed, ready to be set up and opened.
//
// Every failing call raises a run-time error (tv::VbError). Provider errors carry the Jet/OLE DB
// numbers (negative, see ado::err) and are also listed in Connection::Errors() until the next
// call that talks to the database; ADO's own errors keep the numbers VB shows for them (3021,
// 3265, 3704 …).
//
// EOF and BOF are macros of the C library, so the recordset calls them Eof() and Bof().

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Variant.h"

namespace tv {

namespace ado {

// ObjectStateEnum
inline constexpr int adStateClosed = 0;
inline constexpr int adStateOpen = 1;

// CursorTypeEnum, LockTypeEnum
enum CursorType { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockType {
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};

// CommandTypeEnum
enum CommandType { adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdUnknown = 8 };

// ParameterDirectionEnum
enum ParameterDirection {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4
};

// DataTypeEnum: the Field.Type and Parameter.Type codes.
inline constexpr int adEmpty = 0;
inline constexpr int adSmallInt = 2;
inline constexpr int adInteger = 3;
inline constexpr int adSingle = 4;
inline constexpr int adDouble = 5;
inline constexpr int adCurrency = 6;
inline constexpr int adDate = 7;
inline constexpr int adBSTR = 8;
inline constexpr int adBoolean = 11;
inline constexpr int adVariant = 12;
inline constexpr int adDecimal = 14;
inline constexpr int adTinyInt = 16;
inline constexpr int adUnsignedTinyInt = 17;
inline constexpr int adUnsignedSmallInt = 18;
inline constexpr int adUnsignedInt = 19;
inline constexpr int adBigInt = 20;
inline constexpr int adUnsignedBigInt = 21;
inline constexpr int adGUID = 72;
inline constexpr int adBinary = 128;
inline constexpr int adChar = 129;
inline constexpr int adWChar = 130;
inline constexpr int adNumeric = 131;
inline constexpr int adDBDate = 133;
inline constexpr int adDBTime = 134;
inline constexpr int adDBTimeStamp = 135;
inline constexpr int adVarChar = 200;
inline constexpr int adLongVarChar = 201;
inline constexpr int adVarWChar = 202;
inline constexpr int adLongVarWChar = 203;
inline constexpr int adVarBinary = 204;
inline constexpr int adLongVarBinary = 205;

// Error numbers. ADO's own errors keep the numbers VB shows; provider errors are the OLE DB
// HRESULTs as VB shows them (negative).
namespace err {
inline constexpr int32_t kNoCurrentRecord = 3021;     // adErrNoCurrentRecord
inline constexpr int32_t kArgumentsWrongType = 3001;  // adErrInvalidArgument
inline constexpr int32_t kFeatureNotAvailable = 3251;
inline constexpr int32_t kItemNotFound = 3265;      // adErrItemNotFound
inline constexpr int32_t kObjectOpen = 3705;        // adErrObjectOpen
inline constexpr int32_t kObjectClosed = 3704;      // adErrObjectClosed
inline constexpr int32_t kProviderNotFound = 3706;  // adErrProviderNotFound
inline constexpr int32_t kNoActiveConnection = 3709;
inline constexpr int32_t kInTransaction = 3246;            // Close while a transaction is open
inline constexpr int32_t kSyntax = -2147217900;            // DB_E_ERRORSINCOMMAND
inline constexpr int32_t kTypeMismatch = -2147217913;      // DB_E_CANTCONVERTVALUE
inline constexpr int32_t kParamNotOptional = -2147217904;  // DB_E_PARAMNOTOPTIONAL
inline constexpr int32_t kNoTable = -2147217865;           // DB_E_NOTABLE
inline constexpr int32_t kTimeout = -2147217871;           // DB_E_ABORTLIMITREACHED
inline constexpr int32_t kFail = -2147467259;              // E_FAIL: locks, keys, files
inline constexpr int32_t kNoTransaction = -2147168242;     // XACT_E_NOTRANSACTION
}  // namespace err

}  // namespace ado

class Connection;
class Recordset;
class Command;
struct ConnectionState;
struct RecordsetState;
struct CommandState;

// One provider error (ADO's Error object).
struct Error {
    int32_t Number = 0;
    std::string Description;
    std::string Source;
    std::string SQLState;
    int32_t NativeError = 0;
};

// The provider errors of the last failing call on a connection.
class Errors {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    const Error& Item(int index) const;  // 0 … Count − 1; else 3265
    const Error& operator[](int index) const { return Item(index); }
    void Clear() { items_.clear(); }
    std::vector<Error>::const_iterator begin() const { return items_.begin(); }
    std::vector<Error>::const_iterator end() const { return items_.end(); }

    // For the data layer: replaces the list.
    void assign(std::vector<Error> items) { items_ = std::move(items); }

  private:
    std::vector<Error> items_;
};

// One dynamic property of a connection (ADO's Property object).
struct Property {
    std::string Name;
    int Type = ado::adVarWChar;
    Variant Value;
    int Attributes = 0;
};

// Dynamic properties by position or by name (case-insensitive). Setting a property that does
// not exist yet adds it; on an open connection they are read back from what was opened.
class Properties {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    const Property& Item(int index) const;              // 3265 when out of range
    const Property& Item(std::string_view name) const;  // 3265 when unknown
    const Property& operator[](int index) const { return Item(index); }
    const Property& operator[](std::string_view name) const { return Item(name); }
    bool has(std::string_view name) const;
    void set(std::string_view name, const Variant& value);
    std::vector<Property>::const_iterator begin() const { return items_.begin(); }
    std::vector<Property>::const_iterator end() const { return items_.end(); }

  private:
    std::vector<Property> items_;
};

class Connection {
  public:
    Connection();

    // Opens from an ADO connection string ("Provider=…;Data Source=…;…"). An empty string
    // opens from Provider and Properties set beforehand. The user and password arguments, when
    // not empty, stand in for "User ID" and "Password".
    void Open(const std::string& connectionString = {}, const std::string& userId = {},
              const std::string& password = {});
    void Close();
    int State() const;  // ado::adStateClosed / adStateOpen

    // Runs a statement. A row-returning statement gives an open forward-only recordset on its
    // first row; any other gives a closed recordset. recordsAffected, when given, receives the
    // rows the statement inserted, changed or deleted (-1 for a row-returning statement).
    Recordset Execute(const std::string& commandText, int64_t* recordsAffected = nullptr);

    // Nesting level after the call, as ADO returns it (1 for the outer transaction).
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The provider name exactly as the connection string (or Provider(name)) gave it;
    // "MSDASQL" (ODBC, ADO's default) when none was given.
    std::string Provider() const;
    void Provider(const std::string& name);  // before Open
    // The connection string as set, less any non-empty password (it is never read back).
    std::string ConnectionString() const;
    void ConnectionString(const std::string& text);  // before Open
    int ConnectionTimeout() const;
    void ConnectionTimeout(int seconds);
    int CommandTimeout() const;  // 0 = no limit
    void CommandTimeout(int seconds);

    tv::Properties& Properties();
    tv::Errors& Errors();

    // Two references to the same connection object.
    bool sameObject(const Connection& other) const { return state_ == other.state_; }

  private:
    friend class Recordset;
    friend class Command;
    friend class Parameters;
    std::shared_ptr<ConnectionState> state_;
};

// One column of a recordset's current row (ADO's Field object). A Field refers to its
// recordset: Value reads the row the recordset is on when it is called.
class Field {
  public:
    std::string Name() const;
    int Type() const;  // ADO DataTypeEnum code
    int64_t DefinedSize() const;
    // The value in the current row; 3021 at BOF or EOF.
    Variant Value() const;
    // Assignment in an updatable recordset (takes the row lock on the first assignment).
    void setValue(const Variant& value) const;
    const Field& operator=(const Variant& value) const {
        setValue(value);
        return *this;
    }
    // rs("a") = rs("b") must copy the value, not rebind the field: write .Value() there.
    Field& operator=(const Field&) = delete;
    Field(const Field&) = default;
    // VB's default member: `rs("Name") & ""` reads the value.
    operator Variant() const { return Value(); }

  private:
    friend class Fields;
    Field(std::shared_ptr<RecordsetState> rs, int index) : rs_(std::move(rs)), index_(index) {}
    std::shared_ptr<RecordsetState> rs_;
    int index_;
};

class Fields {
  public:
    int Count() const;
    Field Item(int index) const;              // 0 … Count − 1; else 3265
    Field Item(std::string_view name) const;  // case-insensitive; else 3265
    Field operator[](int index) const { return Item(index); }
    Field operator[](std::string_view name) const { return Item(name); }
    Field operator[](const char* name) const { return Item(std::string_view(name)); }

  private:
    friend class Recordset;
    explicit Fields(std::shared_ptr<RecordsetState> rs) : rs_(std::move(rs)) {}
    std::shared_ptr<RecordsetState> rs_;
};

class Recordset {
  public:
    Recordset();

    // Opens a SELECT on the connection. Forward-only read-only unless asked for a dynamic
    // cursor with pessimistic locking: that one is updatable (one table, SQLite store only) and
    // locks the database for writing from the first field assignment (or AddNew) until Update,
    // without waiting: when another connection holds the lock the assignment fails.
    void Open(const std::string& source, Connection& activeConnection,
              ado::CursorType cursorType = ado::adOpenForwardOnly,
              ado::LockType lockType = ado::adLockReadOnly);
    void Close();
    int State() const;

    bool Eof() const;
    bool Bof() const;
    void MoveNext();
    int64_t RecordCount() const;  // -1: not known for a forward-only cursor

    tv::Fields Fields() const;
    Field Fields(int index) const { return Fields().Item(index); }
    Field Fields(std::string_view name) const { return Fields().Item(name); }
    Field operator()(int index) const { return Fields().Item(index); }
    Field operator()(std::string_view name) const { return Fields().Item(name); }

    // Updatable recordsets only (else 3251).
    void AddNew();
    void Update();
    void CancelUpdate();
    bool editing() const;  // between AddNew / first assignment and Update

    bool sameObject(const Recordset& other) const { return state_ == other.state_; }

  private:
    friend class Connection;
    friend class Command;
    std::shared_ptr<RecordsetState> state_;
};

// A parameter of a Command.
class Parameter {
  public:
    Parameter() = default;
    Parameter(std::string name, int type, ado::ParameterDirection direction, int64_t size,
              Variant value = Variant())
        : Name(std::move(name)),
          Type(type),
          Direction(direction),
          Size(size),
          Value(std::move(value)) {}
    std::string Name;
    int Type = ado::adVarWChar;
    ado::ParameterDirection Direction = ado::adParamInput;
    int64_t Size = 0;
    Variant Value;
};

class Parameters {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    Parameter& Item(int index);              // 3265 when out of range
    Parameter& Item(std::string_view name);  // case-insensitive, "@" included; else 3265
    Parameter& operator[](int index) { return Item(index); }
    Parameter& operator[](std::string_view name) { return Item(name); }
    Parameter& operator[](const char* name) { return Item(std::string_view(name)); }
    void Append(Parameter parameter) { items_.push_back(std::move(parameter)); }
    void Delete(int index);
    // Asks the server for the stored procedure's parameter list (ODBC only).
    void Refresh();
    std::vector<Parameter>::iterator begin() { return items_.begin(); }
    std::vector<Parameter>::iterator end() { return items_.end(); }

  private:
    friend class Command;
    friend struct CommandState;
    std::vector<Parameter> items_;
    CommandState* owner_ = nullptr;
};

// A statement with positional "?" parameters, prepared once and run many times, or a stored
// procedure (ODBC only; the SQLite store refuses it).
class Command {
  public:
    Command();

    Connection ActiveConnection() const;
    void ActiveConnection(const Connection& connection);
    std::string CommandText() const;
    void CommandText(const std::string& text);
    ado::CommandType CommandType() const;
    void CommandType(ado::CommandType type);
    int CommandTimeout() const;
    void CommandTimeout(int seconds);

    tv::Parameters& Parameters();
    Parameter CreateParameter(const std::string& name = {}, int type = ado::adEmpty,
                              ado::ParameterDirection direction = ado::adParamInput,
                              int64_t size = 0, const Variant& value = Variant()) const;

    // Runs the command with the parameters' values; output parameters and the return value
    // are read back into Parameters. A row-returning command gives an open recordset.
    Recordset Execute(int64_t* recordsAffected = nullptr);
    // Runs a text command that returns no rows once per row of values, without Parameters:
    // values hold each row's parameter values in order, one row after the other. Where the
    // provider can, several rows go in one statement, and a failing one takes its rows back
    // with it: run it in a transaction that is rolled back on failure. Gives the records
    // affected in all.
    int64_t ExecuteRows(std::span<const Variant> values, size_t rows);

  private:
    std::shared_ptr<CommandState> state_;
};

// Names of the ODBC drivers that stand for the SQL Server and Oracle providers (settings).
std::string odbcDriverFor(std::string_view provider);
void setOdbcDriverFor(std::string_view provider, std::string driverName);

}  // namespace tv
