// The usage text names every option of the table, and README.md's option
// table is that usage text, one row per listed line.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/options.h"

using namespace velmor::driver;

namespace {

// The words an option column stands for: alternatives joined by ", ",
// "[x]" optional text, "(a|b)" a choice; "-n=<n>" stands for every word
// that begins with "-n=".
std::vector<std::string> Expand(const std::string& column) {
    // Works off a stack of partly expanded forms: each step either splits a form into simpler ones
    // or moves it to the result. Forms therefore come out in no useful order, which is enough for
    // Names, as it only searches them.
    std::vector<std::string> done, todo{column};
    while (!todo.empty()) {
        std::string w = todo.back();
        todo.pop_back();
        // Commas are split before brackets, so "-help, -h" becomes two separate forms. The
        // separator includes the space, which keeps the bare commas in "-filter=X[,Y[,...]" from
        // splitting it.
        const std::size_t comma = w.find(", ");
        if (comma != std::string::npos) {
            todo.push_back(w.substr(0, comma));
            todo.push_back(w.substr(comma + 2));
            continue;
        }
        const std::size_t open = w.find_first_of("[(");
        const std::size_t close =
            open == std::string::npos ? open : w.find(w[open] == '[' ? ']' : ')', open);
        // A bracket without a partner, or with another opening before its close, is kept as
        // literal text. "-filter=X[,Y[,...]" ends up here, because its second "[" comes before the
        // only "]".
        const bool nested = close != std::string::npos && w.find_first_of("[(", open + 1) < close;
        if (close == std::string::npos || nested) {
            done.push_back(w);
            continue;
        }
        const std::string before = w.substr(0, open), inner = w.substr(open + 1, close - open - 1),
                          after = w.substr(close + 1);
        // Optional text yields the form without it and the form with it: "-DMS[-]" gives "-DMS"
        // and "-DMS-". Later brackets are expanded when these forms are popped again.
        if (w[open] == '[') {
            todo.push_back(before + after);
            todo.push_back(before + inner + after);
        } else {
            std::istringstream alternatives(inner);
            for (std::string a; std::getline(alternatives, a, '|');)
                todo.push_back(before + a + after);
        }
    }
    return done;
}

// A word matches a form in one of three ways: it equals the form, it is the beginning of the form
// (only when prefix is set), or it agrees with the form up to "<". For "-n=<n>" the last way
// compares three characters, so "-n=all" matches.
bool Names(const std::string& column, const std::string& word, bool prefix) {
    for (const std::string& w : Expand(column)) {
        const std::size_t value = w.find('<');
        if (w == word || (prefix && w.compare(0, word.size(), word) == 0) ||
            (value != std::string::npos && word.compare(0, value, w, 0, value) == 0))
            return true;
    }
    return false;
}

std::string Trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// A listed line split into its option column and its meaning (the lines
// after the first are the meaning's continuation).
struct Line {
    std::string column, meaning;
};

Line Split(const char* help) {
    std::istringstream in(help);
    std::string first, next;
    std::getline(in, first);
    first = Trim(first);
    std::size_t blank = 0;
    // A space right after a comma belongs to the list of alternatives, so the column ends at the
    // first space that follows something else. Without such a space the whole line is the column
    // and the meaning starts empty.
    while ((blank = first.find(' ', blank)) != std::string::npos && blank > 0 &&
           first[blank - 1] == ',')
        ++blank;
    Line line{first.substr(0, blank), blank == std::string::npos ? "" : Trim(first.substr(blank))};
    while (std::getline(in, next))
        line.meaning += " " + Trim(next);
    line.meaning = Trim(line.meaning);
    return line;
}

// A "|" is escaped even inside code, since it would otherwise end the table cell; "`" and "<" are
// markup only outside code.
std::string Cell(const std::string& text, bool code) {
    std::string cell;
    for (char c : text) {
        if (c == '|' || (!code && (c == '`' || c == '<')))
            cell += '\\';
        cell += c;
    }
    return code ? "`" + cell + "`" : cell;
}

// README.md's table as the listing makes it.
std::string Table() {
    std::string table = "| option | meaning |\n|---|---|\n";
    for (const OptionListing& l : ListOptions()) {
        if (l.words.empty()) {
            // Split cuts a heading at its first space like any other line, so both halves are
            // joined again. Wordless entries that do not end in ":" produce no row.
            const std::string heading = Trim(Split(l.help).column + " " + Split(l.help).meaning);
            if (!heading.empty() && heading.back() == ':')
                table += "| **" + heading.substr(0, heading.size() - 1) + "** | |\n";
            continue;
        }
        const Line line = Split(l.help);
        table += "| " + Cell(line.column, true) + " | " + Cell(line.meaning, false) + " |\n";
    }
    return table;
}

// Both markers are compared as line beginnings, so the opening comment may go on with any text
// after the colon.
const char kBegin[] = "<!-- option table:";
const char kEnd[] = "<!-- end of the option table -->";

}  // namespace

TEST(OptionListing, ColumnsStandForTheirOwnWords) {
    const struct {
        const char* column;
        const char* word;
        bool prefix, named;
    } cases[] = {
        {"-DMS[-]", "-DMS", false, true},
        {"-DMS[-]", "-DMS-", false, true},
        {"-OGo(0|1|2)", "-OGo2", false, true},
        {"-OGo(0|1|2)", "-OGo3", false, false},
        {"--[no]complpt", "--nocomplpt", false, true},
        {"-help, -h", "-h", false, true},
        {"-n=<n>", "-n=all", false, true},
        {"-filter=X[,Y[,...]", "-filter=", true, true},
        {"-FD", "-FDmin", false, false},
        {"-stats", "-stats++", false, false},
    };
    // The "-FDmin" and "-stats++" rows make sure that a longer word is not taken for the shorter
    // option it begins with.
    for (const auto& c : cases)
        EXPECT_EQ(Names(c.column, c.word, c.prefix), c.named) << c.column << " " << c.word;
}

// Every word the table accepts is named by the line of the usage text
// that stands for it, and by no other line.
TEST(OptionListing, UsageTextNamesEveryOption) {
    // Shared by all lines, so a word repeated on another line fails just like one repeated within
    // a line.
    std::set<std::string> seen;
    for (const OptionListing& l : ListOptions()) {
        const std::string column = Split(l.help).column;
        for (std::size_t i = 0; i < l.words.size(); ++i) {
            EXPECT_TRUE(Names(column, l.words[i], l.prefix[i]))
                << "\"" << column << "\" does not name " << l.words[i];
            EXPECT_TRUE(seen.insert(l.words[i]).second) << l.words[i] << " is listed twice";
        }
    }
    // These samples also keep the test from passing on an empty listing, for which the loop above
    // would check nothing.
    for (const char* word :
         {"-h", "-help", "-satlike", "--depgraph", "-OGs-", "-OMm=", "--heuristic=", "-FB"})
        EXPECT_EQ(seen.count(word), 1u) << word;
}

TEST(OptionListing, ReadmeTableIsTheUsageText) {
    std::ifstream in(VELMOR_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in) << "README.md not found";
    std::string line, readme;
    bool inside = false, found = false;
    while (std::getline(in, line)) {
        // The end marker is tested before the line is appended and the begin marker after it, so
        // neither marker enters the text. Blank lines are dropped because Table() produces none.
        if (line.rfind(kEnd, 0) == 0)
            inside = false;
        if (inside && !line.empty())
            readme += line + "\n";
        if (line.rfind(kBegin, 0) == 0)
            inside = found = true;
    }
    ASSERT_TRUE(found) << "README.md has no line beginning with " << kBegin;
    EXPECT_EQ(readme, Table())
        << "README.md's option table differs from the usage text; it should read:\n"
        << Table();
}
