// The token-text pool: texts survive until the statement that read them is
// over, also across chunk boundaries and for texts larger than a chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/token_text.h"
#include "reader_fixture.h"

using namespace velmor::language;
using namespace velmor;

namespace {

TEST(TokenText, KeptTextSurvivesRewinding) {
    TokenTexts pool;
    std::vector<char*> texts;
    for (int i = 0; i < 20000; ++i) {  // several chunks
        std::string t = "name" + std::to_string(i);
        texts.push_back(pool.store(t.data(), t.size()));
    }
    for (int i = 0; i < 20000; ++i)
        ASSERT_STREQ(texts[i], ("name" + std::to_string(i)).c_str());
    // the last text (in a later chunk) and the first (overlapping its new
    // place) both survive when kept
    char* kept = pool.release(texts.back());
    EXPECT_STREQ(kept, "name19999");
    char* first = pool.store("abc", 3);
    kept = pool.release(first);
    EXPECT_STREQ(kept, "abc");
    std::string big(200000, 'x');  // larger than a chunk
    char* large = pool.store(big.data(), big.size());
    EXPECT_EQ(std::strlen(large), big.size());
    kept = pool.release(large);
    EXPECT_EQ(std::string(kept), big);
    pool.release(nullptr);
}

TEST(TokenText, LongStatementsReadCorrectly) {
    // One statement with far more text than a chunk, then statements whose
    // first token is read as the lookahead of the one before.
    std::string fact = "wide(";
    for (int i = 0; i < 8000; ++i)
        fact += (i ? ",const" : "const") + std::to_string(i);
    std::string quoted = "\"" + std::string(999, 'q') + "\"";  // the longest identifier
    fact += ").\nnext(a).\n";
    for (int i = 0; i < 100; ++i)
        fact += quoted + "(b" + std::to_string(i) + ").\n";
    fact += "last(c).";
    ReadResult r = Read(fact);
    EXPECT_EQ(r.errors, 0) << r.messages;
    ASSERT_EQ(TestProgram().facts.count(), 103u);
    EXPECT_NE(r.program.find("next(a)."), std::string::npos);
    EXPECT_NE(r.program.find("last(c)."), std::string::npos);
    EXPECT_NE(r.program.find("const7999)."), std::string::npos);
    EXPECT_NE(r.program.find(quoted + "(b99)."), std::string::npos);
}

}  // namespace
