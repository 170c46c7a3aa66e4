// Aggregate atoms and the bounds of the aggregate functions.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "core/aggregate.h"
#include "core/print.h"
#include "core/state.h"
#include "../../support/run_stop.h"

using namespace velmor;

namespace {
// Checks the bounds that aggregate functions keep as elements arrive, and how aggregate atoms are
// copied, instantiated, printed and interned. The bounds tests build an atom over the single
// literal ag_p(_0) and drive its function object directly: updateBounds without a flag announces
// an open element, with true it marks an element as true, and with false it takes the element out.
// The tests of atoms leave the bounds alone and pass a substitution array or fill groundSet
// instead. Predicates are interned in one table for the whole process, so a name has to keep its
// arity across tests.
TCONJUNCTION<TLITERAL<ATOM>> innerLiteral(const char* pred, std::vector<TERM> args) {
    TCONJUNCTION<TLITERAL<ATOM>> c;
    c.add(TLITERAL<ATOM>(ATOM(pred, &args)));
    return c;
}

// The bool beside a guard says whether it is inclusive, so {TERM(2, 0), false} stands for "2 <".
// With the defaults the guards are 0 <= and <= INT_MAX. The same vector x serves as the aggregated
// variable list and as the argument of the inner literal, which ties the two together as {_0 :
// ag_p(_0)}.
AGGREGATEATOM makeAggregate(unsigned kind, std::pair<TERM, bool> lower = {TERM(0, 0), true},
                            std::pair<TERM, bool> upper = {TERM(INT_MAX, 0), true},
                            bool averageEvaluated = false) {
    std::vector<TERM> x{TERM::variable(0)};
    AGGREGATEPRED pred(kind, x, innerLiteral("ag_p", x));
    return AGGREGATEATOM(lower, upper, pred, averageEvaluated);
}

template <class T>
std::string text(const T& v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

// func is null for #any, and for #avg unless averageEvaluated is set, so code that takes any kind
// has to test the pointer before using it.
TEST(AggregateFunctions, FunctionObjectsByKind) {
    struct Case {
        unsigned kind;
        bool hasObject;
        const char* name;
    };
    const Case cases[] = {{AGGR_ANY, false, "#any"},    {AGGR_AVG, false, "#avg"},
                          {AGGR_COUNT, true, "#count"}, {AGGR_MAX, true, "#max"},
                          {AGGR_MIN, true, "#min"},     {AGGR_SUM, true, "#sum"},
                          {AGGR_TIMES, true, "#times"}};
    for (const Case& c : cases) {
        AGGREGATEATOM a = makeAggregate(c.kind);
        EXPECT_EQ(a.func != nullptr, c.hasObject) << c.name;
        EXPECT_STREQ(aggregateKindName(c.kind), c.name);
        AGGREGATEATOM copy(a);
        EXPECT_EQ(copy.func != nullptr, c.hasObject) << c.name;
        if (c.hasObject) {
            // The copy needs a function object of its own. With a shared pointer, bounds updated
            // through one atom would show up in the other.
            EXPECT_NE(copy.func, a.func);
        }
    }
    // In database-support mode #avg is a sum the database divides.
    AGGREGATEATOM average =
        makeAggregate(AGGR_AVG, {TERM(0, 0), true}, {TERM(INT_MAX, 0), true}, true);
    ASSERT_NE(average.func, nullptr);
    // A copy that picked its function by kind alone would lose this one, because plain #avg has
    // none.
    EXPECT_NE(AGGREGATEATOM(average).func, nullptr);
}

// Three open elements give the range 0 to 3. One of them becoming true raises lower to 1, and one
// dropping out cuts upper to 2; neither step touches the other bound.
TEST(AggregateFunctions, CountBounds) {
    AGGREGATEATOM a = makeAggregate(AGGR_COUNT);
    AGGREGATEFUNCTION& f = *a.func;
    f.initBounds();
    TERM sym("ag_symbol");  // #count accepts any value
    for (int i = 0; i < 3; ++i)
        f.updateBounds(sym);
    EXPECT_EQ(f.lower, 0);
    EXPECT_EQ(f.upper, 3);
    f.updateBounds(sym, true);
    f.updateBounds(sym, false);
    EXPECT_EQ(f.lower, 1);
    EXPECT_EQ(f.upper, 2);
}

// For #sum, upper takes in the open values whatever their sign, 4 + -1 = 3, while lower adds up
// the true ones, here 4. With negative values lower can therefore end above upper, so do not rely
// on lower <= upper.
TEST(AggregateFunctions, SumAndExtremes) {
    AGGREGATEATOM s = makeAggregate(AGGR_SUM);
    s.func->initBounds();
    s.func->updateBounds(TERM(4, 0));
    s.func->updateBounds(TERM(-1, 0));
    s.func->updateBounds(TERM(4, 0), true);
    EXPECT_EQ(s.func->lower, 4);
    EXPECT_EQ(s.func->upper, 3);

    // An open element can pull a minimum down but cannot cap it, so lower follows the smallest
    // open value, 2, while upper stays at INT_MAX until some element is true.
    AGGREGATEATOM mn = makeAggregate(AGGR_MIN);
    mn.func->initBounds();
    mn.func->updateBounds(TERM(5, 0));
    mn.func->updateBounds(TERM(2, 0));
    EXPECT_EQ(mn.func->getMinUndef(), 2);
    EXPECT_EQ(mn.func->getMinTrue(), INT_MAX);  // no true element
    EXPECT_EQ(mn.func->upper, INT_MAX);
    EXPECT_EQ(mn.func->lower, 2);

    // The mirror image of #min: the true 3 guarantees at least 3, and the open 5 still allows 5.
    AGGREGATEATOM mx = makeAggregate(AGGR_MAX);
    mx.func->initBounds();
    mx.func->updateBounds(TERM(5, 0));
    mx.func->updateBounds(TERM(3, 0), true);
    EXPECT_EQ(mx.func->lower, 3);
    EXPECT_EQ(mx.func->upper, 5);
    // The setter replaces the stored value and takes no maximum: 1 comes back although 5 was
    // announced before.
    mx.func->setMaxUndef(1);
    EXPECT_EQ(mx.func->getMaxUndef(), 1);
}

// A true 0 fixes the product. Whatever is added or taken out afterwards, lower, upper and
// trueProduct have to stay 0, and taking out the factor 2 must not bring back an earlier product.
TEST(AggregateFunctions, TimesWithATrueZero) {
    AGGREGATEATOM a = makeAggregate(AGGR_TIMES);
    // The downcast is valid only because the atom was built with AGGR_TIMES; it gives access to
    // trueProduct.
    auto& f = static_cast<TIMESFUNCTION&>(*a.func);
    f.initBounds();
    f.updateBounds(TERM(3, 0));
    f.updateBounds(TERM(0, 0), true);
    EXPECT_EQ(f.trueProduct, 0);
    EXPECT_EQ(f.upper, 0);
    f.finishBounds();  // empty ground set: lower = trueProduct
    EXPECT_EQ(f.lower, 0);
    f.updateBounds(TERM(3, 0), true);
    f.updateBounds(TERM(2, 0), false);
    EXPECT_EQ(f.lower, 0);
    EXPECT_EQ(f.upper, 0);
    EXPECT_EQ(f.trueProduct, 0);
}

TEST(AggregateFunctions, WideSumsAndHeldProducts) {
    AGGREGATEATOM s = makeAggregate(AGGR_SUM);
    s.func->initBounds();
    for (int v : {999999999, 999999998, 999999997})
        s.func->updateBounds(TERM(v, 0));
    EXPECT_EQ(s.func->upper, 2999999994LL);  // no 32-bit wrap
    // The sum is exact in 64 bits but above INT_MAX (2147483647), so it has to be tested like this
    // before it is turned into an integer term.
    EXPECT_FALSE(fitsTermInteger(s.func->upper));

    AGGREGATEATOM t = makeAggregate(AGGR_TIMES);
    auto& f = static_cast<TIMESFUNCTION&>(*t.func);
    f.initBounds();
    for (int v : {999999999, 999999998, 999999997})
        f.updateBounds(TERM(v, 0));
    EXPECT_EQ(f.upper, kAggregateSaturation);  // 10^27 is held at the limit
    // A held product cannot be divided back. The real product of the other two factors is about
    // 10^18, whereas any 64-bit limit divided by 999999999 is below 10^10, which would no longer
    // bound it from above.
    f.updateBounds(TERM(999999999, 0), false);
    EXPECT_EQ(f.upper, kAggregateSaturation);  // and stays an upper bound
    for (int v : {999999999, 999999998, 999999997})
        f.updateBounds(TERM(v, 0), true);
    EXPECT_EQ(f.trueProduct, kAggregateSaturation);

    // The factors 2^40 and 2^30 give 2^70, too wide for 64 bits, so the result is held at the
    // limit with the sign of the exact product. A value already at the limit still changes sign
    // when multiplied by -2, and a factor 0 gives an exact 0.
    struct Case {
        int64_t a, b, want;
    };
    const Case cases[] = {
        {3, 4, 12},
        {int64_t(1) << 40, int64_t(1) << 30, kAggregateSaturation},
        {-(int64_t(1) << 40), int64_t(1) << 30, -kAggregateSaturation},
        {kAggregateSaturation, -2, -kAggregateSaturation},
        {kAggregateSaturation, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saturatingProduct(c.a, c.b), c.want) << c.a << " * " << c.b;
}

// EXPECT_EXIT runs its statement in a child process, so the loop goes on to the next kind after
// the exit. #count is left out because it accepts symbols.
TEST(AggregateFunctions, NonIntegerValueEndsTheRun) {
    for (unsigned kind : {AGGR_MAX, AGGR_MIN, AGGR_SUM, AGGR_TIMES}) {
        AGGREGATEATOM a = makeAggregate(kind);
        EXPECT_EXIT(
            ExitOnStop([&] { a.func->updateBounds(TERM("ag_sym")); }), ::testing::ExitedWithCode(1),
            "^Error: the free variable inside the aggregate can be \ninstantiated only with integers values\\.\n$")
            << aggregateKindName(kind);
    }
    // An element leaving #max or #min is not checked.
    for (unsigned kind : {AGGR_MAX, AGGR_MIN}) {
        // No initBounds call comes first. Both bounds show nothing but the extremes of int, so the
        // symbol has put no value into them.
        AGGREGATEATOM a = makeAggregate(kind);
        a.func->updateBounds(TERM("ag_sym"), false);
        EXPECT_EQ(a.func->lower, INT_MIN);
        EXPECT_EQ(a.func->upper, kind == AGGR_MAX ? INT_MIN : INT_MAX);
    }
}

TEST(AggregateAtoms, InstantiationMakesGuardsInclusive) {
    // 2 < #count{X : ag_p(X)} < Y with Y bound to 5: guards 3 and 4, inclusive.
    AGGREGATEATOM a = makeAggregate(AGGR_COUNT, {TERM(2, 0), false}, {TERM::variable(1), false});
    // The array is indexed by variable number: entry 0 replaces _0 inside the inner literal and
    // entry 1 replaces _1 in the guard. Entries left at the default count as unbound.
    TERM subst[60];
    subst[0] = TERM("ag_val");
    subst[1] = TERM(5, 0);
    AGGREGATEATOM g(a, subst);
    EXPECT_EQ(g.lower.getInt(), 3);
    EXPECT_TRUE(g.lowerInclusive);
    EXPECT_EQ(g.upper.getInt(), 4);
    EXPECT_TRUE(g.upperInclusive);
    ASSERT_NE(g.func, nullptr);
    EXPECT_EQ(text(g.func->conjunction), "ag_p(ag_val)");
    // Inclusive variable guard takes the bound value.
    AGGREGATEATOM v = makeAggregate(AGGR_COUNT, {TERM::variable(1), true}, {TERM(9, 0), true});
    AGGREGATEATOM gv(v, subst);
    EXPECT_EQ(gv.lower.type, TERM::INTEGER);
    EXPECT_EQ(gv.lower.getInt(), 5);
    // A strict guard at the edge of the range does not wrap around.
    AGGREGATEATOM edge =
        makeAggregate(AGGR_COUNT, {TERM(INT_MAX, 0), false}, {TERM(INT_MIN, 0), false});
    AGGREGATEATOM ge(edge, subst);
    // INT_MAX + 1 and INT_MIN - 1 would overflow int, which is undefined behaviour, so these
    // guards keep their numbers instead of moving by one.
    EXPECT_EQ(ge.lower.getInt(), INT_MAX);
    EXPECT_EQ(ge.upper.getInt(), INT_MIN);
}

TEST(AggregateAtoms, TextForms) {
    AGGREGATEATOM a = makeAggregate(AGGR_COUNT, {TERM(1, 0), true}, {TERM(3, 0), false});
    EXPECT_EQ(text(a), "1 <= #count{_0 : ag_p(_0)} < 3");
    AGGREGATEATOM onlyLower = makeAggregate(AGGR_SUM, {TERM(1, 0), true});
    EXPECT_EQ(text(onlyLower), "1 <= #sum{_0 : ag_p(_0)} <= 2147483647");
    std::vector<TERM> av{TERM("a")}, bv{TERM("b")}, pair{TERM(1, 0), TERM(2, 0)};
    // Once groundSet has elements, the text lists them as <values,atom> and no longer shows the
    // variables and the inner literal.
    a.func->groundSet->insert({av, GATOM(ATOM("ag_p", &av))});
    a.func->groundSet->insert({bv, GATOM(ATOM("ag_p", &bv))});
    EXPECT_EQ(text(a), "1 <= #count{<a,ag_p(a)>,<b,ag_p(b)>} < 3");
    AGGREGATEATOM t = makeAggregate(AGGR_COUNT, {TERM(1, 0), true}, {TERM(3, 0), false});
    GATOM q12(ATOM("ag_q", &pair));
    // A tuple of two values is printed in parentheses, (1,2), unlike the single value a above. The
    // atom comes from the stored element, hence ag_q although the inner literal is ag_p.
    t.func->groundSet->insert({pair, q12});
    std::ostringstream asIndexes;
    PrintGroundAtomsAsIndexes(asIndexes, true);  // elements keep the atom form
    asIndexes << t;
    EXPECT_EQ(asIndexes.str(), "1 <= #count{<(1,2),ag_q(1,2)>} < 3");
    // As an atom, the aggregate prints alone (no predicate name).
    ATOM atom = ATOM::makeAggregate("#count", new AGGREGATEATOM(a));
    EXPECT_EQ(text(atom), "1 <= #count{<a,ag_p(a)>,<b,ag_p(b)>} < 3");
}

TEST(AggregateAtoms, EqualGroundSetsShareOneInternedFunction) {
    std::vector<TERM> av{TERM("sh_a")};
    GATOM element(ATOM("sh_p", &av));
    // The set must be filled before internFunction, because sharing is decided by the set's
    // contents. The guards take no part in it: a and b differ in their upper guard and still get
    // one funcIndex.
    auto build = [&](unsigned kind, int upper) {
        AGGREGATEATOM a = makeAggregate(kind, {TERM(0, 0), true}, {TERM(upper, 0), true});
        a.func->groundSet->insert({av, element});
        a.internFunction();
        return a;
    };
    AGGREGATEATOM a = build(AGGR_COUNT, 1), b = build(AGGR_COUNT, 2), s = build(AGGR_SUM, 1);
    // Interning gives up the atom's own function object. From here on the function is reached
    // through getAggregateFunction, and reading func directly would dereference null.
    EXPECT_EQ(a.func, nullptr);
    EXPECT_EQ(a.funcIndex, b.funcIndex);
    // The ground set is interned apart from the function, so #count and #sum over equal elements
    // share the set even though their functions differ.
    EXPECT_EQ(a.getAggregateFunction().setIndex, s.getAggregateFunction().setIndex);
    // Another kind over the same set keeps its own function.
    EXPECT_NE(a.funcIndex, s.funcIndex);
    EXPECT_EQ(s.getAggregateFunction().kind, unsigned(AGGR_SUM));
    EXPECT_EQ(a.getAggregateFunction().getGroundSet().size(), 1u);
    EXPECT_EQ(text(a), "0 <= #count{<sh_a,sh_p(sh_a)>} <= 1");
    // Interned and own functions compare part by part.
    EXPECT_EQ(AGGREGATEATOM::differs(a, b), 1);
    // The result is 0 for a copy and 1 above for a and b, whose function is the same, so the
    // guards count in the comparison.
    EXPECT_EQ(AGGREGATEATOM::differs(a, AGGREGATEATOM(a)), 0);
}
