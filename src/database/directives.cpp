#include "database/directives.h"

#include "core/state.h"

void Table::setName(const std::string &predicateName) {
    if (!predicateName.empty() && predicateName[0] == '-')
        name = "tn" + predicateName.substr(1);
    else if (predicateName.compare(0, 6, "#query") == 0)
        name = "query_results";
    else
        name = predicateName;
}

AuxiliaryDirective *directivesStore() {
    static AuxiliaryDirective *const store = [] {
        programState();  // the program state is built first
        auto *s = new AuxiliaryDirective();
        s->sourceDB.dataSource = DefaultDataSource;
        s->sourceDB.userName = DefaultUserName;
        s->sourceDB.password = DefaultPassword;
        s->dialect = DefaultDialect;
        return s;
    }();
    return store;
}
