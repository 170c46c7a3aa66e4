/*
 * Reads one directives file into an AuxiliaryDirective and checks directives before they are
 * stored. readDirectivesFile binds a DirectivesReading to the record, starts the scanner, runs the
 * parser and returns the error count. typeConsistency and outConsistency only compare a candidate
 * with what they are given and answer yes or no; storing it is left to their caller. typeyyerror
 * prints without counting, so whoever reports a finding must also raise the counter.
 */
#include "database/directives.h"

#include <iostream>

#include "database/directives_reading.h"

#include "core/options.h"
#include "core/state.h"

namespace velmor::database {

#ifndef VELMOR_DEFAULT_DB_PASSWORD
#define VELMOR_DEFAULT_DB_PASSWORD "kruph"
#endif

const char* const DefaultPassword = VELMOR_DEFAULT_DB_PASSWORD;

// An empty name fails both tests and is stored empty. "-edge" becomes "tnedge", while "#query1"
// and "#query2" both become "query_results".
void Table::setName(const std::string& predicateName) {
    if (!predicateName.empty() && predicateName[0] == '-')
        name = "tn" + predicateName.substr(1);
    else if (predicateName.compare(0, 6, "#query") == 0)
        name = "query_results";
    else
        name = predicateName;
}

int readDirectivesFile(FILE* file, const char* name, ReadStatus& status, AuxiliaryDirective& into) {
    DirectivesReading reading(name, status, into);
    // The scanner goes however the reading ends (an input the scanner
    // cannot read ends the run from inside it).
    struct Scanner {
        DirectivesReading& reading;
        // Locals are destroyed in reverse order, so this runs while the reading it refers to is
        // still alive.
        ~Scanner() { EndDirectivesScanner(reading); }
    } scanner{reading};
    StartDirectivesScanner(reading, file);
    typeyyparse(reading);
    return reading.type_parser_error;
}

int typeyyerror(DirectivesReading& reading, const char* message) {
    if (!reading.fileName.empty())
        std::cerr << reading.fileName << ": ";
    // The line is the status's value at the time of the call, not the line where the directive
    // began.
    std::cerr << "line " << reading.status.line << ": - " << message << " -" << std::endl;
    return 0;
}

namespace {

void Finding(DirectivesReading& reading, const std::string& message) {
    typeyyerror(reading, message.c_str());
    ++reading.type_parser_error;
}

std::string ClashText(const Table& entry) {
    return "conflict with t_name:" + entry.name + "-and with a_name:" + entry.alias;
}

}  // namespace

bool typeConsistency(DirectivesReading& reading, const Table& table,
                     const std::map<std::string, Table, hFunction>& tables, unsigned typeCount,
                     const std::string& workingSource) {
    bool accepted = true;
    if (table.attributes.size() != typeCount) {
        Finding(reading,
                "Table definition error Wrong definition of table/view: attribute number=" +
                    std::to_string(table.attributes.size()) +
                    " and type number=" + std::to_string(typeCount) + " don't matches.");
        accepted = false;
    }
    if (!table.sql.empty() && table.attributes.empty() &&
        table.sourceDB.dataSource != workingSource) {
        Finding(
            reading,
            "Table definition error SQL-statement and FROM can only used with complete definition of table.");
        accepted = false;
    }
    // The search for clashes is skipped once a finding exists, and it stops at its first clash.
    if (accepted) {
        for (const auto& entry : tables) {
            const Table& other = entry.second;
            // Table t in source A clashes with a stored t in A whatever the aliases; the next test
            // compares aliases across sources.
            if (other.name == table.name &&
                other.sourceDB.dataSource == table.sourceDB.dataSource) {
                Finding(reading,
                        "Table redefinitionTwo Table with same Alias name " + ClashText(other));
                accepted = false;
                break;
            }
            if (other.name != table.name && other.alias == table.alias) {
                Finding(reading, "Two Table with same Alias name " + ClashText(other));
                accepted = false;
                break;
            }
        }
    }
    // Tested even after an earlier finding, so one directive can add several errors to the count.
    if (table.isView && table.keep) {
        Finding(reading, "Wrong IDB mapping: KEEP_AFTER_EXECUTION not allowed with CREATE VIEW");
        return false;
    }
    return accepted;
}

bool outConsistency(DirectivesReading& reading, const OutputDirective& directive,
                    const std::map<std::string, std::vector<OutputDirective>, hFunction>& outputs) {
    // Outputs are grouped by predicate, so two predicates writing to one table do not clash here.
    const auto list = outputs.find(directive.predName);
    if (list == outputs.end())
        return true;
    for (const OutputDirective& other : list->second) {
        if (other.tableName == directive.tableName &&
            other.sourceDB.dataSource == directive.sourceDB.dataSource) {
            // Three printed lines make up one finding, hence the single increment after them
            // instead of calls to Finding.
            typeyyerror(reading, "Two Equivalent Output Directive\n");
            typeyyerror(reading, "About Predicate:");
            typeyyerror(reading, directive.predName.c_str());
            ++reading.type_parser_error;
            return false;
        }
    }
    return true;
}

}  // namespace velmor::database
