// Terms, names tables and the predicate table.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/atom.h"
#include "core/state.h"
#include "core/term.h"

using namespace velmor;

TEST(Names, InterningGivesDenseIndexesAndTellsNewNames) {
    NAMESTABLE<NAMES_ITEM> table(5);
    auto a = table.add(NAMES_ITEM("alpha"));
    auto b = table.add(NAMES_ITEM("beta"));
    auto again = table.add(NAMES_ITEM("alpha"));
    EXPECT_EQ(a, std::make_pair(5u, true));
    EXPECT_EQ(b, std::make_pair(6u, true));
    EXPECT_EQ(again, std::make_pair(5u, false));
    EXPECT_EQ(table.next, 7u);
    EXPECT_STREQ(table.getItem(6).name, "beta");
    // Iteration walks the names in byte-wise order, not insertion order.
    table.add(NAMES_ITEM("Zed"));
    std::string order;
    for (auto& e : table)
        order += std::string(e.first.name) + " ";
    EXPECT_EQ(order, "Zed alpha beta ");
}

TEST(Names, MagicItemIsTheSameEntryAsThePrefixedName) {
    NAMESTABLE<NAMES_ITEM> table(0);
    auto m = table.add(NAMES_ITEM("p", true));
    auto plain = table.add(NAMES_ITEM("magic_p", false));
    EXPECT_TRUE(m.second);
    EXPECT_FALSE(plain.second);
    EXPECT_EQ(m.first, plain.first);
}

// The constants' table against the plain interning table: the same
// indexes and answers while it grows through many rehashes, names of a
// block of their own, forgetting the newest names (which moves entries
// back in their probe runs) and interning again after it.
TEST(Names, ConstantTableAgreesWithTheInterningTable) {
    CONSTANT_NAMES compact(3);
    NAMESTABLE<NAMES_ITEM> plain(3);
    const std::string longName(70000, 'x');
    auto name = [&](unsigned k) {
        return k == 777 ? longName : "c" + std::to_string(k * 7919u % 20011u);
    };
    auto both = [&](const std::string& text) {
        const auto a = compact.add(text.c_str());
        const auto b = plain.add(NAMES_ITEM(text.c_str()));
        EXPECT_EQ(a, b) << text;
    };
    for (unsigned k = 0; k < 100; ++k)
        both(name(k));
    const char* kept = compact.getName(10);  // stays valid while the table grows
    for (unsigned k = 100; k < 30000; ++k)
        both(name(k));  // 20,011 distinct names, then repeats
    EXPECT_STREQ(kept, plain.getName(10));
    const unsigned cases[] = {20000, 9000, 700, 3};
    for (unsigned mark : cases) {
        compact.forgetFrom(mark);
        plain.forgetFrom(mark);
        ASSERT_EQ(compact.next, plain.next);
        ASSERT_EQ(compact.size(), plain.size());
        for (unsigned k = 0; k < 20011; k += 13) {
            const std::string text = name(k);
            EXPECT_EQ(compact.lookup(text.c_str()), plain.lookup(text.c_str())) << text;
        }
        for (unsigned i = 3; i < compact.next; i += 101)
            EXPECT_STREQ(compact.getName(i), plain.getName(i));
        for (unsigned k = 29000; k < 30000; ++k)
            both(name(k));
    }
}

TEST(Names, NegativeName) {
    EXPECT_EQ(NAMES_ITEM("-p").getNegativeName(), "-p");
    EXPECT_EQ(NAMES_ITEM("p").getNegativeName(), "-p");
}

TEST(Names, NamesItemCopiesOwnTheirText) {
    NAMES_ITEM a("text");
    NAMES_ITEM b(a);
    NAMES_ITEM c("other");
    c = a;
    EXPECT_NE(a.name, b.name);
    EXPECT_NE(a.name, c.name);
    EXPECT_STREQ(c.name, "text");
    NAMES_ITEM& self = c;
    c = self;  // self-assignment keeps the name
    EXPECT_STREQ(c.name, "text");
}

TEST(PredicateTable, KindAndArityRules) {
    using P = PREDICATE_NAMES;
    P table(0);
    auto p = table.add("p", 1, P::PRED_UNDEF);
    ASSERT_TRUE(p.second);
    struct Case {
        const char* what;
        unsigned arity;
        P::TYPE kind;
        bool ok;
        P::TYPE after;
    };
    const Case cases[] = {
        {"kind 0 over 0 keeps 0", 1, P::PRED_UNDEF, true, P::PRED_UNDEF},
        {"kind 1 over 0 stores 1", 1, P::PRED_EDB, true, P::PRED_EDB},
        {"kind 0 over 1 keeps 1", 1, P::PRED_UNDEF, true, P::PRED_EDB},
        {"same kind", 1, P::PRED_EDB, true, P::PRED_EDB},
        {"kind 2 over 1 fails", 1, P::PRED_IDB, false, P::PRED_EDB},
        {"other arity fails", 2, P::PRED_EDB, false, P::PRED_EDB},
        {"other arity, kind 0, fails", 3, P::PRED_UNDEF, false, P::PRED_EDB},
    };
    for (const Case& c : cases) {
        auto r = table.add("p", c.arity, c.kind);
        EXPECT_EQ(r.first, p.first) << c.what;
        EXPECT_EQ(r.second, c.ok) << c.what;
        EXPECT_EQ(table.kinds[p.first], c.after) << c.what;
        EXPECT_EQ(table.arities[p.first], 1u) << c.what;
    }
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find("p"), std::make_pair(p.first, true));
    EXPECT_EQ(table.find("nothere"), std::make_pair(0u, false));
}

TEST(PredicateTable, MagicPredicateIsTheSameAsMagicName) {
    auto a = ATOM::Predicates.add("tq_m", 1, PREDICATE_NAMES::PRED_IDB, true);
    auto b = ATOM::Predicates.add("magic_tq_m", 1, PREDICATE_NAMES::PRED_IDB, false);
    EXPECT_EQ(a.first, b.first);
    EXPECT_FALSE(ATOM::Predicates.find("tq_m").second);  // no prefix added by find
}

TEST(Terms, IntegersAndSymbolsAreDifferentConstants) {
    TERM i5(5, 0), s5("5"), again(5, 0), neg(-5, 0);
    EXPECT_EQ(i5.type, TERM::INTEGER);
    EXPECT_EQ(s5.type, TERM::CONSTANT);
    EXPECT_NE(i5.index, s5.index);
    EXPECT_EQ(i5.index, again.index);
    EXPECT_STREQ(TERM::Constants.getName(i5.index), "i5");
    EXPECT_STREQ(TERM::Constants.getName(s5.index), "s5");
    EXPECT_STREQ(TERM::Constants.getName(neg.index), "i-5");
    EXPECT_EQ(neg.getInt(), -5);
    EXPECT_EQ(i5.getInt(), 5);
    EXPECT_STREQ(s5.getText(), "5");
}

TEST(Terms, IntegerDirectlyInternedIsFoundByValue) {
    // A constant interned as text first is the same integer term.
    auto r = TERM::Constants.add(NAMES_ITEM("i424242"));
    EXPECT_EQ(TERM(424242, 0).index, r.first);
    EXPECT_EQ(TERM(424242, 0).getInt(), 424242);
}

TEST(Terms, TransientConstantsAreForgottenWithTheirIntegerCaches) {
    const TERM kept("kept_before_scope");
    const unsigned mark = TERM::Constants.next;
    unsigned reused = 0;
    {
        TransientConstants scope;
        EXPECT_EQ(TERM("kept_before_scope").index, kept.index);
        const TERM i(913579, 0);
        reused = i.index;
        EXPECT_EQ(i.getInt(), 913579);  // fills the integer values up to here
        TERM("only_in_scope");
        EXPECT_GT(TERM::Constants.next, mark);
    }
    EXPECT_EQ(TERM::Constants.next, mark);
    EXPECT_FALSE(TERM::Constants.lookup("sonly_in_scope").second);
    EXPECT_FALSE(TERM::Constants.lookup("i913579").second);
    EXPECT_STREQ(kept.getText(), "kept_before_scope");
    // The freed index goes to the next constant, with its own value: no
    // cache still answers for the forgotten integer.
    const TERM other(24680, 0);
    EXPECT_EQ(other.index, reused);
    EXPECT_EQ(other.getInt(), 24680);
    const TERM back(913579, 0);
    EXPECT_NE(back.index, other.index);
    EXPECT_EQ(back.getInt(), 913579);
}

TEST(Terms, Order) {
    TERM var = TERM::variable(3), sym("a_term_order"), null;
    TERM xvar = TERM::make(TERM::XVARIABLE, 0);
    TERM big(INT_MAX, 0), small(INT_MIN, 0), seven(7, 0), ten(10, 0);
    TERM first("first_sym_order"), second("second_sym_order");
    struct Case {
        TERM a, b;
        int sign;
    };
    const Case cases[] = {
        {var, sym, -1},  // variables before symbols whatever the indexes
        {TERM::variable(1000000), sym, -1},
        {sym, seven, -1},   // symbols before integers
        {seven, null, -1},  // integers before null
        {null, xvar, -1},   // null before list placeholders
        {seven, ten, -1},   // integers by value
        {small, big, -1},   // far apart: no overflow
        {big, small, 1},
        {first, second, -1},  // symbols by first appearance
        {null, TERM(), 0},
        {TERM::variable(2), TERM::variable(2), 0},
        {TERM::variable(2), TERM::variable(5), -1},
        {TERM::make(TERM::XVARIABLE, 1), TERM::make(TERM::XVARIABLE, 2), -1},
    };
    for (const Case& c : cases) {
        int r = TERM::compare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign)
            << c.a.type << "/" << c.a.index << " vs " << c.b.type << "/" << c.b.index;
        EXPECT_EQ(c.a == c.b, c.sign == 0);
    }
}

// The two orders part only on symbols: interned first is lower in the
// interning order, lower by text in the language's.
TEST(Terms, LanguageOrderComparesSymbolsByText) {
    TERM zed("zed_language_order"), abc("abc_language_order"), zero(0, 0), minus(-5, 0);
    struct Case {
        TERM a, b;
        int interning, language;
    };
    const Case cases[] = {
        {zed, abc, -1, 1},    // zed came first; abc is lower by text
        {abc, zero, -1, -1},  // every symbol below every integer
        {zed, minus, -1, -1},
        {minus, zero, -1, -1},  // integers by value in both
        {abc, TERM("abc_language_order"), 0, 0},
        {TERM("B_upper"), TERM("a_lower"), -1, -1},  // byte order: upper case first
    };
    for (const Case& c : cases) {
        const int i = TERM::compare(c.a, c.b), l = compareInLanguage(c.a, c.b);
        EXPECT_EQ((i > 0) - (i < 0), c.interning) << c.a.index << " vs " << c.b.index;
        EXPECT_EQ((l > 0) - (l < 0), c.language) << c.a.index << " vs " << c.b.index;
    }
}

TEST(ProgramState, UsableFromStaticInitialisers) {
    EXPECT_TRUE(ATOM::Predicates.find("early_fact").second);
    EXPECT_TRUE(TERM::Constants.lookup("searly_a").second);
    EXPECT_EQ(&TERM::Constants, &programState().Constants);
    EXPECT_EQ(&ATOM::Predicates, &programState().Predicates);
}

TEST(Terms, DefaultTermIsNull) {
    TERM t;
    EXPECT_EQ(t.type, TERM::NULLTERM);
    EXPECT_EQ(t.index, 0u);
    EXPECT_EQ(sizeof(TERM), 8u);
}

TEST(Builtins, RegisteredFirstWithTheirArities) {
    // Registered by a static initialiser of this test program (as the driver
    // does first thing), so the indexes are the BUILTIN values.
    for (unsigned i = 0; i < BUILTIN_COUNT; ++i) {
        auto r = ATOM::Predicates.find(builtin_name[i]);
        ASSERT_TRUE(r.second) << builtin_name[i];
        EXPECT_EQ(r.first, i);
        EXPECT_EQ(ATOM::Predicates.arities[r.first], builtin_arity[i]);
        EXPECT_EQ(ATOM::Predicates.kinds[r.first], PREDICATE_NAMES::PRED_BUILTIN);
    }
}
