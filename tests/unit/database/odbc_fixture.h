// Data sources of the database access tests.
//
// How it works: before the first ODBC call the fixture points the driver
// manager at a private configuration (ODBCSYSINI/ODBCINI in a temporary
// folder, under TMPDIR or /tmp) with one SQLite data source,
// "velmor_unit_sqlite", whose file lives in that folder; the process that
// made the folder removes it when it ends. When the project's database servers run
// (VELMOR_DB_CONFIG names their configuration folder), that configuration's
// "velmor_pg" and "velmor_maria" sources are added. All three backends are
// always listed (test discovery runs without the servers); a case of a
// backend whose server is not running is skipped.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Backend {
    std::string name;  // label in test names
    std::string dataSource;
    std::string user;
    std::string password;
    bool configured = false;  // its data source exists in this run
};

// Whether a backend without its server is a failure rather than a skip
// (the project's test command starts the servers and says so).
inline bool ServersRequired() {
    const char* required = std::getenv("VELMOR_DB_REQUIRED");
    return required != nullptr && std::string(required) == "1";
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the private folder of this process and has it removed at exit,
// by this process only (a death test's child exits too); empty on failure.
inline std::string MakePrivateFolder() {
    static std::string made;
    static pid_t owner = 0;
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/velmor-unit-db.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    made = pattern;
    owner = getpid();
    std::atexit([] {
        std::error_code ignored;
        if (getpid() == owner)
            std::filesystem::remove_all(made, ignored);
    });
    return made;
}

// Sets up the private configuration once; returns the backends to test.
inline const std::vector<Backend>& TestBackends() {
    static std::vector<Backend> backends = [] {
        std::vector<Backend> list;
        const std::string folder = MakePrivateFolder();
        if (folder.empty())
            return list;
        const char* config = std::getenv("VELMOR_DB_CONFIG");
        std::string inst = std::string("[SQLite3]\nDriver = ") + VELMOR_SQLITE_ODBC_DRIVER + "\n\n";
        std::string ini =
            "[velmor_unit_sqlite]\nDriver = SQLite3\nDatabase = " + folder + "/unit.db\n";
#ifdef VELMOR_SQLITE_LISTS
        ini += std::string("LoadExt = ") + VELMOR_SQLITE_LISTS + "\n";  // the list functions
#endif
        ini += "\n";
        if (config != nullptr && *config) {
            inst += ReadWholeFile(std::string(config) + "/odbcinst.ini");
            ini += ReadWholeFile(std::string(config) + "/odbc.ini");
        }
        std::ofstream(folder + "/odbcinst.ini") << inst;
        std::ofstream(folder + "/odbc.ini") << ini;
        setenv("ODBCSYSINI", folder.c_str(), 1);
        setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
        list.push_back({"sqlite", "velmor_unit_sqlite", "", "", true});
        const char* password = std::getenv("VELMOR_DB_TEST_PASSWORD");
        const std::string p = password ? password : "kruph";
        const bool servers = config != nullptr && *config;
        list.push_back({"postgres", "velmor_pg", "velmordb", p, servers});
        list.push_back({"mariadb", "velmor_maria", "velmordb", p, servers});
        return list;
    }();
    return backends;
}

inline std::vector<std::string> BackendNames() {
    std::vector<std::string> names;
    for (const Backend& b : TestBackends())
        names.push_back(b.name);
    return names;
}

inline const Backend& BackendNamed(const std::string& name) {
    for (const Backend& b : TestBackends())
        if (b.name == name)
            return b;
    return TestBackends().front();
}
