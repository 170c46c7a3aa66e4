// The database-support directives, as read.
//
// How it works: an AuxiliaryDirective records which database the program
// is evaluated in (`sourceDB`, `dialect`), which table or view stands for
// which predicate (`IDBTables` from CREATE/QUERY, `EDBTables` from USE),
// which database function stands for which "#" function, and where results
// are written (`outDirectives`). A record starts with the defaults of the
// working database, so the mode also works without a directives file; the
// driver owns one, has readDirectivesFile fill it from each directives file
// and hands it to the evaluation as a const value (having moved the USE
// directives whose rows it read as facts into `usedTables`). The
// evaluation works on its own table map built from it
// (dbeval/statements/table_catalog.h); nothing else writes the record after reading. Every map orders its keys byte-wise
// (hFunction). The one exception is a streamed USE table's file of rows
// (Table::rows), which the evaluation closes once it has read it.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/read_status.h"

namespace velmor::database {

// Byte-wise order of names, as strcmp gives it.
struct hFunction {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }
};

struct SourceDB {
    std::string dataSource;
    std::string userName;
    std::string password;
    // Where the directive that names the data source was read, "FILE: line
    // N" (the line of its USEDB, FROM, IN or DBOUTPUT); "" for the
    // defaults. A failed connection to it names the place.
    std::string place;
};

struct TableAttribute {
    std::string name;
    std::string type;  // SQL type text, empty when the directive gives none

    TableAttribute() = default;
    TableAttribute(const std::string& n, const std::string& t) : name(n), type(t) {}
    std::string attributeName() const { return name; }
};

// A file of the run's own (std::tmpfile: removed when closed) that holds
// the rows of a streamed USE table until the evaluation writes them.
// Closed by close() or with the last record that holds it.
class RowSpool {
public:
    explicit RowSpool(std::FILE* file) : file(file) {}
    ~RowSpool() { close(); }
    RowSpool(const RowSpool&) = delete;
    RowSpool& operator=(const RowSpool&) = delete;

    // The open file, null once closed.
    std::FILE* get() const { return file; }
    void close() {
        if (file != nullptr)
            std::fclose(file);
        file = nullptr;
    }

private:
    std::FILE* file;
};

class Table {
public:
    std::string name;   // table or view name in the database
    std::string alias;  // the predicate; also the key in the store
    std::string sql;    // AS clause without its enclosing quotes
    bool isView = false;
    bool keep = false;
    std::vector<TableAttribute> attributes;
    SourceDB sourceDB;
    // A USE table whose rows the evaluation writes into a table of the run
    // (dbeval/upload/use_rows.h): per column, the kinds of its values (1: an
    // integer, 2: a constant, or both), the characters of the longest
    // constant's spelling, and the number of rows.
    bool streamed = false;
    std::vector<unsigned> valueKinds;
    size_t longestValue = 0;
    size_t rowCount = 0;
    // The file of those rows (dbeval/upload/use_rows.cpp's format); the
    // copies of the record share it.
    std::shared_ptr<RowSpool> rows;

    // The table name of a predicate: "tn" + rest for "-p", "query_results"
    // for names beginning with "#query", else the name itself.
    void setName(const std::string& predicateName);
    std::string getName() const { return name; }
    std::string getAlias() const { return alias; }
    std::vector<TableAttribute> getAttributeList() const { return attributes; }
};

struct OutputDirective {
    std::string predName;  // "#ALL#" for DBOUTPUT
    std::string tableName;
    SourceDB sourceDB;
    bool overwrite = true;
};

// The default working database of the database-support mode. The password
// is a build setting (VELMOR_DEFAULT_DB_PASSWORD); it is never printed.
inline const char* const DefaultDataSource = "dbsupport";
inline const char* const DefaultUserName = "velmordb";
extern const char* const DefaultPassword;
inline const char* const DefaultDialect = "POSTGRES";

// A database function standing for a "#" function of the program.
struct Function {
    std::string dbName;    // database function name
    std::string progName;  // program function name, with its "#"; the key
    std::vector<TableAttribute> attributes;
    SourceDB sourceDB;
};

class AuxiliaryDirective {
public:
    std::map<std::string, Table, hFunction> IDBTables;
    std::map<std::string, Table, hFunction> EDBTables;
    // The USE directives whose rows the driver read as facts of the program
    // (dbeval/upload/use_rows.h), moved out of EDBTables.
    std::map<std::string, Table, hFunction> usedTables;
    std::map<std::string, Function, hFunction> functions;
    std::map<std::string, std::vector<OutputDirective>, hFunction> outDirectives;
    // The working database: the defaults until a USEDB directive names one.
    SourceDB sourceDB{DefaultDataSource, DefaultUserName, DefaultPassword, ""};
    std::string dialect = DefaultDialect;
    // A LIKE clause named the dialect; without one the evaluation takes the
    // forms of the connected database.
    bool dialectChosen = false;

    // Appends a copy under its predicate.
    void setOutDirective(const OutputDirective& d) { outDirectives[d.predName].push_back(d); }
};

// Reads the open directives file `name` (the reader's messages name it)
// into `into`, counting its lines in the status from the status's line on.
// Each accepted directive is added to what `into` holds already. Returns
// the number of errors the file had (type_parser_error; 0: none).
int readDirectivesFile(FILE* file, const char* name, ReadStatus& status, AuxiliaryDirective& into);

}  // namespace velmor::database
