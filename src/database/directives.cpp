#include "database/directives.h"

#include <iostream>

#include "core/options.h"
#include "core/state.h"

extern FILE* typeyyin;

namespace velmor::database {

#ifndef VELMOR_DEFAULT_DB_PASSWORD
#define VELMOR_DEFAULT_DB_PASSWORD "kruph"
#endif

const char* const DefaultPassword = VELMOR_DEFAULT_DB_PASSWORD;

void Table::setName(const std::string& predicateName) {
    if (!predicateName.empty() && predicateName[0] == '-')
        name = "tn" + predicateName.substr(1);
    else if (predicateName.compare(0, 6, "#query") == 0)
        name = "query_results";
    else
        name = predicateName;
}

namespace {
std::string gFileName;                // the directives file being read
ReadStatus* gStatus = nullptr;        // its status while it is read
AuxiliaryDirective* gInto = nullptr;  // the record it fills
int gNoLine = 0;                      // the line outside a reading
}  // namespace

void readDirectivesFile(FILE* file, const char* name, ReadStatus& status,
                        AuxiliaryDirective& into) {
    gFileName = name;
    gStatus = &status;
    gInto = &into;
    typeyyin = file;
    typeyyparse();
    gStatus = nullptr;
    gInto = nullptr;
}

AuxiliaryDirective& directivesBeingRead() { return *gInto; }

int& directivesLine() { return gStatus != nullptr ? gStatus->line : gNoLine; }

const std::string& directivesFileName() { return gFileName; }

std::string directivesPlace(int line) {
    return (gFileName.empty() ? std::string() : gFileName + ": ") + "line " + std::to_string(line);
}

int typeyyerror(const char* message) {
    if (!gFileName.empty())
        std::cerr << gFileName << ": ";
    std::cerr << "line " << directivesLine() << ": - " << message << " -" << std::endl;
    return 0;
}

namespace {

void Finding(const std::string& message) {
    typeyyerror(message.c_str());
    ++type_parser_error;
}

std::string ClashText(const Table& entry) {
    return "conflict with t_name:" + entry.name + "-and with a_name:" + entry.alias;
}

}  // namespace

bool typeConsistency(const Table& table, const std::map<std::string, Table, hFunction>& tables,
                     unsigned typeCount, const std::string& workingSource) {
    bool accepted = true;
    if (table.attributes.size() != typeCount) {
        Finding("Table definition error Wrong definition of table/view: attribute number=" +
                std::to_string(table.attributes.size()) +
                " and type number=" + std::to_string(typeCount) + " don't matches.");
        accepted = false;
    }
    if (!table.sql.empty() && table.attributes.empty() &&
        table.sourceDB.dataSource != workingSource) {
        Finding(
            "Table definition error SQL-statement and FROM can only used with complete definition of table.");
        accepted = false;
    }
    if (accepted) {
        for (const auto& entry : tables) {
            const Table& other = entry.second;
            if (other.name == table.name &&
                other.sourceDB.dataSource == table.sourceDB.dataSource) {
                Finding("Table redefinitionTwo Table with same Alias name " + ClashText(other));
                accepted = false;
                break;
            }
            if (other.name != table.name && other.alias == table.alias) {
                Finding("Two Table with same Alias name " + ClashText(other));
                accepted = false;
                break;
            }
        }
    }
    if (table.isView && table.keep) {
        Finding("Wrong IDB mapping: KEEP_AFTER_EXECUTION not allowed with CREATE VIEW");
        return false;
    }
    return accepted;
}

bool outConsistency(const OutputDirective& directive,
                    const std::map<std::string, std::vector<OutputDirective>, hFunction>& outputs) {
    const auto list = outputs.find(directive.predName);
    if (list == outputs.end())
        return true;
    for (const OutputDirective& other : list->second) {
        if (other.tableName == directive.tableName &&
            other.sourceDB.dataSource == directive.sourceDB.dataSource) {
            typeyyerror("Two Equivalent Output Directive\n");
            typeyyerror("About Predicate:");
            typeyyerror(directive.predName.c_str());
            ++type_parser_error;
            return false;
        }
    }
    return true;
}

}  // namespace velmor::database
