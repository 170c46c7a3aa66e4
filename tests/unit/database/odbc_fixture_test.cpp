// The private configuration folder of the ODBC tests: it lives under the
// TMPDIR of the test process and goes when that process ends.  The test
// runs itself again as a child with a TMPDIR of its own; the child checks
// where its folder is, the parent that nothing is left afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "odbc_fixture.h"

namespace {

const char* const kChildBase = "VELMOR_FIXTURE_CHILD_TMPDIR";

TEST(OdbcFixture, FolderLivesUnderTmpdirAndGoesWithItsProcess) {
    if (const char* base = std::getenv(kChildBase)) {
        TestBackends();
        const char* config = std::getenv("ODBCSYSINI");
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(std::string(config).rfind(std::string(base) + "/velmor-unit-db.", 0), 0u)
            << config;
        EXPECT_TRUE(std::filesystem::exists(std::string(config) + "/odbc.ini"));
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/velmor-fixture-test.XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        "TMPDIR='" + base + "' " + kChildBase + "='" + base + "' '" + self +
        "' --gtest_filter=OdbcFixture.FolderLivesUnderTmpdirAndGoesWithItsProcess" +
        " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the child's folder is not under its TMPDIR";
    EXPECT_TRUE(std::filesystem::is_empty(base)) << "left in " << base;
    std::filesystem::remove_all(base);
}

}  // namespace
