// Literals, conjunctions, rules, constraints, weak constraints, removal and
// their text forms.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "core/print.h"
#include "core/rule.h"
#include "core/state.h"

using namespace velmor;

namespace {
// Checks the building blocks of a program: literals, conjunctions, rules, constraints and the rule
// list, each with its text form. Conjunctions and programs share one idea, a single vector in two
// parts with separator as the index where the second part starts: negative literals after positive
// ones, recursive rules after exit rules. Adding through their own methods keeps that index right.
// The helpers build propositional atoms, which keeps the expected texts short, and the same
// predicates serve both the plain and the ground forms.
ATOM atom(const char* name) { return ATOM(name, nullptr); }
GATOM gatom(const char* name) { return GATOM(ATOM(name, nullptr)); }
template <class T>
std::string text(const T& v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
template <class C>
std::string list(const C& c, const char* sep) {
    std::ostringstream s;
    print_list(s, c, sep);
    return s.str();
}

// The bool is the negation flag, so {true, "q"} becomes "not q". The order given here need not be
// the order stored, since add sorts by sign.
TCONJUNCTION<TLITERAL<ATOM>> body(std::initializer_list<std::pair<bool, const char*>> lits) {
    TCONJUNCTION<TLITERAL<ATOM>> c;
    for (auto& l : lits)
        c.add(TLITERAL<ATOM>(l.first, atom(l.second)));
    return c;
}
}  // namespace

// separator is the number of positive literals and so the index of the first negative one. Within
// each part the order of insertion is kept: p, r, then not q, not s.
TEST(Conjunction, PositiveLiteralsStayBeforeNegativeOnes) {
    auto c = body({{false, "p"}, {true, "q"}, {false, "r"}, {true, "s"}});
    EXPECT_EQ(list(c, ", "), "p, r, not q, not s");
    EXPECT_EQ(c.separator, 2u);
    EXPECT_EQ(text(*c.neg_begin()), "not q");
    // A copy recomputes its separator.
    TCONJUNCTION<TLITERAL<ATOM>> copy(c);
    EXPECT_EQ(copy.separator, 2u);
    EXPECT_EQ(body({{true, "q"}, {true, "s"}}).separator, 0u);
    EXPECT_EQ(body({{false, "p"}, {false, "r"}}).separator, 2u);
    EXPECT_EQ(TCONJUNCTION<TLITERAL<ATOM>>().separator, 0u);
    // After a direct change the separator is recomputed on request.
    c.erase(c.begin());
    // erase removes the element but does not keep the separator right. With p gone only r is
    // positive, so the recomputed value is 1; a stale 2 would count "not q" as positive.
    c.compute_separator();
    EXPECT_EQ(c.separator, 1u);
}

TEST(Conjunction, AddUniqueLooksInTheLiteralsOwnPart) {
    TCONJUNCTION<TLITERAL<GATOM>> c;
    GATOM a = gatom("u_a"), b = gatom("u_b");
    c.addUnique(TLITERAL<GATOM>(false, a));
    c.addUnique(TLITERAL<GATOM>(true, b));
    c.addUnique(TLITERAL<GATOM>(false, a));  // present: unchanged
    c.addUnique(TLITERAL<GATOM>(true, b));
    EXPECT_EQ(c.size(), 2u);
    c.addUnique(TLITERAL<GATOM>(true, a));  // other sign: added
    // A positive literal is inserted at the separator, in front of the negative ones, so u_b comes
    // second although it was added last.
    c.addUnique(TLITERAL<GATOM>(false, b));
    EXPECT_EQ(list(c, ", "), "u_a, u_b, not u_b, not u_a");
    EXPECT_EQ(c.separator, 2u);
}

// The order used by the map ignores the sign while operator== does not. The second assignment
// therefore overwrites the first, and such a map cannot hold p and not p side by side.
TEST(Literals, MapKeyedByLiteralsHoldsBothSignsAsOneKey) {
    std::map<TLITERAL<ATOM>, int> m;
    m[TLITERAL<ATOM>(false, atom("lk_p"))] = 1;
    m[TLITERAL<ATOM>(true, atom("lk_p"))] = 2;
    EXPECT_EQ(m.size(), 1u);
    EXPECT_FALSE(TLITERAL<ATOM>(false, atom("lk_p")) == TLITERAL<ATOM>(true, atom("lk_p")));
}

TEST(Rules, TextForms) {
    DISJUNCTION head;
    head.push_back(atom("a"));
    head.push_back(atom("b"));
    auto b = body({{false, "c"}, {true, "d"}});
    RULE rule(&head, &b);
    // A null body makes a fact, printed without ":-". A null head leaves nothing before " :-",
    // which is why that text starts with a space.
    RULE fact(&head, nullptr);
    DISJUNCTION single;
    single.push_back(atom("a"));
    RULE singleFact(&single, nullptr);
    RULE headless(nullptr, &b);
    CONSTRAINT constraint(body({{false, "a"}, {true, "b"}}));
    WEAKCONSTRAINT weak(body({{false, "a"}}), TERM(2500, 0), TERM(3, 0));
    WEAKCONSTRAINT weakVar(body({{false, "a"}}), TERM::variable(1), TERM::variable(2));
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {text(rule), "a v b :- c, not d."},
        {text(fact), "a v b."},
        {text(singleFact), "a."},
        {text(headless), " :- c, not d."},
        {text(constraint), ":- a, not b."},
        {list(constraint, "; "), "a; not b"},  // a single constraint lists its literals
        {text(weak), ":~ a. [2:3]"},
        {text(weakVar), ":~ a. [_1:_2]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
    std::vector<CONSTRAINT> constraints{constraint, constraint};
    // print_list treats a single constraint as a list of literals but a vector of them as a list
    // of whole constraints, each with its own ":-" and full stop.
    EXPECT_EQ(list(constraints, "\n"), ":- a, not b.\n:- a, not b.");
    std::vector<RULE> rules{rule, fact};
    EXPECT_EQ(list(rules, " "), "a v b :- c, not d. a v b.");
}

TEST(Rules, CopiesAreDeepAndGroundCountersTravel) {
    GDISJUNCTION head;
    head.push_back(gatom("gr_h"));
    GCONJUNCTION b;
    b.add(TLITERAL<GATOM>(false, gatom("gr_b")));
    GRULE r(&head, &b);
    // A 16-bit counter would wrap 70000 to 4464, so the check on the copy would also catch a
    // narrower field.
    r.gusCounter = 70000;  // wider than 16 bits
    r.gusActive = true;
    GRULE copy(r);
    ASSERT_NE(copy.head, r.head);
    EXPECT_EQ(copy.gusCounter, 70000u);
    EXPECT_TRUE(copy.gusActive);
    EXPECT_EQ(text(copy), "gr_h :- gr_b.");
    // Clears the copy's own head and body. The original still prints in full, which shows that the
    // two share nothing.
    copy.erase();
    EXPECT_EQ(copy.head, nullptr);
    EXPECT_EQ(text(r), "gr_h :- gr_b.");
}

TEST(Rules, UnorderedEraseMovesTheLastElementIn) {
    auto makeRule = [](const char* h, uint32_t mark) {
        GDISJUNCTION head;
        head.push_back(gatom(h));
        // The rule keeps its own copy of head; the local one is gone when the lambda returns,
        // while the rule is still printed later.
        GRULE r(&head, nullptr);
        r.gusCounter = mark;
        return r;
    };
    std::vector<GRULE> rules;
    rules.push_back(makeRule("ue_1", 1));
    rules.push_back(makeRule("ue_2", 2));
    rules.push_back(makeRule("ue_3", 3));
    // Filling the gap with the last element avoids shifting the rest, at the price of the order:
    // {1, 2, 3} becomes {3, 2}. Saved indexes to the last element are stale afterwards.
    unordered_erase(rules, 0);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(text(rules[0]), "ue_3.");
    EXPECT_EQ(rules[0].gusCounter, 3u);
    unordered_erase(rules, 1);  // the last one: just shrinks
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(text(rules[0]), "ue_3.");

    std::vector<GCONSTRAINT> cs(3);
    for (int i = 0; i < 3; ++i) {
        // Only the last constraint is negative, so its separator is 0 where the others have 1.
        // After the erase cs[0] must carry that 0 along with the literals.
        cs[i].add(TLITERAL<GATOM>(i == 2, gatom(i == 2 ? "uc_3" : "uc_x")));
    }
    unordered_erase(cs, cs.begin());
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(text(cs[0]), ":- not uc_3.");
    EXPECT_EQ(cs[0].separator, 0u);
}

TEST(Rules, GroundPrintingUnderSatlike) {
    GATOM a = gatom("sat_p");
    TLITERAL<GATOM> lit(true, a);
    std::ostringstream numeric;
    // The setting is stored in this one stream and lasts until it is switched off, so output that
    // shares the stream has to reset it.
    PrintGroundAtomsAsIndexes(numeric, true);
    numeric << lit;
    EXPECT_EQ(numeric.str(), "not " + std::to_string(a.index));
    // the format is the stream's own: another stream prints the atom
    EXPECT_EQ(text(lit), "not sat_p");
    PrintGroundAtomsAsIndexes(numeric, false);
    numeric << ' ' << lit;
    EXPECT_EQ(numeric.str(), "not " + std::to_string(a.index) + " not sat_p");
}

TEST(Programs, ExitRulesBeforeRecursiveRules) {
    // The program stores pointers to these rules, so they have to outlive it.
    RULE r1, r2, r3;
    PROGRAM p;
    p.addRecursive(&r1);
    p.addExit(&r2);
    // Recursive rules go to the end and exit rules in at the separator, so the result is r2, r1,
    // r3 and the separator 1 counts the exit rules.
    p.addRecursive(&r3);
    ASSERT_EQ(p.rules.size(), 3u);
    EXPECT_EQ(p.rules[0], &r2);
    EXPECT_EQ(p.separator, 1u);
    EXPECT_EQ(p.rules[1], &r1);
}
