#include "database/dbmanager.h"

DBManager::~DBManager() {
    if (!connected)
        return;
    SQLDisconnect(hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    hdbc = nullptr;
    henv = nullptr;
    connected = false;
}
