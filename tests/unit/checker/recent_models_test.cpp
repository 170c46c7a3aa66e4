// The recent unfounded sets tried before the inner search: a hit is always a
// model of the clauses given, a miss means no kept set is one, and the
// least recently used set is the one dropped.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checker/recent_models.h"

using namespace velmor::checker;
using namespace velmor;

namespace {

using CNF = std::vector<std::vector<int> >;

struct Flat {
    std::vector<int> lits, start{0};
    explicit Flat(const CNF& cnf) {
        for (const std::vector<int>& c : cnf) {
            lits.insert(lits.end(), c.begin(), c.end());
            start.push_back((int)lits.size());
        }
    }
};

bool satisfies(const CNF& cnf, const std::vector<char>& model) {
    for (const std::vector<int>& c : cnf) {
        bool sat = false;
        for (int l : c) {
            const int v = l > 0 ? l : -l;
            if (v >= 1 && v < (int)model.size())
                sat |= (l > 0) == (model[v] != 0);
        }
        if (!sat)
            return false;
    }
    return true;
}

// The model of a set of atoms under a numbering.
std::vector<char> modelOf(const std::vector<unsigned>& set, const std::vector<int>& varNumber,
                          int nbVar) {
    std::vector<char> m((size_t)nbVar + 1, 0);
    for (unsigned a : set)
        if (a < varNumber.size() && varNumber[a] > 0 && varNumber[a] <= nbVar)
            m[(size_t)varNumber[a]] = 1;
    return m;
}

// The atoms of variables 1..nbVar under a numbering (varNumber[a] is the
// variable of atom a, 0 for none; every variable has an atom).
std::vector<unsigned> atomsOf(const std::vector<int>& varNumber, int nbVar) {
    std::vector<unsigned> atomOf((size_t)nbVar, 0);
    for (size_t a = 0; a < varNumber.size(); ++a)
        if (varNumber[a] > 0 && varNumber[a] <= nbVar)
            atomOf[(size_t)varNumber[a] - 1] = (unsigned)a;
    return atomOf;
}

// Keeps the set of atoms as a model found over variables numbered by atomOf.
void keep(RecentModels& r, const std::vector<unsigned>& atomOf, const std::vector<unsigned>& set) {
    std::vector<char> m(atomOf.size() + 1, 0);
    for (size_t k = 0; k < atomOf.size(); ++k)
        for (unsigned a : set)
            m[k + 1] |= atomOf[k] == a;
    r.remember(atomOf, m);
}

struct Case {
    const char* name;
    std::vector<unsigned> kept;  // atoms of the one set kept (atoms 0..9 numbered 1..10)
    int nbVar;
    CNF cnf;
    bool hit;
};

TEST(RecentModels, HitsOnlyOnModels) {
    // atom a is variable a + 1 for a < nbVar; atoms beyond are no variable
    const Case cases[] = {
        {"satisfies every clause", {0, 2}, 3, {{1, 2}, {-2}, {3, -1}}, true},
        {"falsifies the last clause", {0, 2}, 3, {{1, 2}, {-2}, {-3}}, false},
        {"no clauses", {}, 2, {}, true},
        {"empty clause", {0}, 2, {{1}, {}}, false},
        {"atoms without a variable are false", {0, 7}, 2, {{1}, {-2}}, true},
        {"an atom without a variable satisfies nothing", {7}, 2, {{1, 2}}, false},
        {"literal out of range is no model", {0}, 2, {{1}, {3}}, false},
    };
    for (const Case& c : cases) {
        RecentModels r;
        std::vector<unsigned> atomOf;
        for (unsigned a = 0; a < 10; ++a)
            atomOf.push_back(a);
        keep(r, atomOf, c.kept);
        std::vector<int> varNumber(10, 0);
        for (int v = 1; v <= c.nbVar; ++v)
            varNumber[(size_t)v - 1] = v;
        std::vector<char> model;
        const Flat f(c.cnf);
        EXPECT_EQ(r.find(atomsOf(varNumber, c.nbVar), f.lits, f.start, model), c.hit) << c.name;
        if (c.hit) {
            EXPECT_EQ(model, modelOf(c.kept, varNumber, c.nbVar)) << c.name;
            EXPECT_TRUE(satisfies(c.cnf, model)) << c.name;
        }
    }
    RecentModels empty;
    std::vector<char> model;
    const Flat none(CNF{});
    EXPECT_FALSE(empty.find({0}, none.lits, none.start, model)) << "nothing kept";
}

// The clauses that exactly set {a}: variable a + 1 true, every other false.
CNF exactly(unsigned a, int nbVar) {
    CNF cnf;
    for (int v = 1; v <= nbVar; ++v)
        cnf.push_back({v == (int)a + 1 ? v : -v});
    return cnf;
}

TEST(RecentModels, DropsTheLeastRecentlyUsed) {
    const int n = (int)RecentModels::CAPACITY + 2;
    std::vector<unsigned> atomOf;
    std::vector<int> varNumber;
    for (int a = 0; a < n; ++a) {
        atomOf.push_back((unsigned)a);
        varNumber.push_back(a + 1);
    }
    RecentModels r;
    for (int a = 0; a < (int)RecentModels::CAPACITY; ++a)
        keep(r, atomOf, {(unsigned)a});
    EXPECT_EQ(r.size(), RecentModels::CAPACITY);
    std::vector<char> model;
    auto finds = [&](unsigned a) {
        const Flat f(exactly(a, n));
        return r.find(atomsOf(varNumber, n), f.lits, f.start, model);
    };
    ASSERT_TRUE(finds(0));  // {0} is now the most recent; {1} the least
    keep(r, atomOf, {(unsigned)RecentModels::CAPACITY});
    EXPECT_EQ(r.size(), RecentModels::CAPACITY);
    EXPECT_TRUE(finds(0));
    EXPECT_FALSE(finds(1));
    EXPECT_TRUE(finds(2));
    EXPECT_TRUE(finds((unsigned)RecentModels::CAPACITY));
    r.clear();
    EXPECT_FALSE(finds(0));
}

// Random clause sets and random kept sets against enumeration: a hit is a
// model, that of the most recently kept set that is one; a miss means no
// kept set is a model.
TEST(RecentModels, AgreesWithEvaluatingEveryKeptSet) {
    std::mt19937 rng(99);
    unsigned hits = 0, misses = 0;
    for (int round = 0; round < 300; ++round) {
        const int nbVar = 2 + (int)(rng() % 7);
        CNF cnf;
        const int clauses = 1 + (int)(rng() % 6);
        for (int j = 0; j < clauses; ++j) {
            std::vector<int> c;
            const int len = 1 + (int)(rng() % 3);
            for (int k = 0; k < len; ++k) {
                const int v = (int)(rng() % nbVar) + 1;
                c.push_back((rng() & 1) ? v : -v);
            }
            cnf.push_back(c);
        }
        // atoms 0..11; a random subset of them numbered as the variables
        std::vector<unsigned> atomOf;
        std::vector<int> varNumber(12, 0);
        for (unsigned a = 0; a < 12 && (int)atomOf.size() < nbVar; ++a)
            if (rng() % 3 != 0 || 12 - a <= (unsigned)(nbVar - (int)atomOf.size())) {
                atomOf.push_back(a);
                varNumber[a] = (int)atomOf.size();
            }
        RecentModels r;
        std::vector<std::vector<unsigned> > kept;
        const int sets = (int)(rng() % 5);
        for (int k = 0; k < sets; ++k) {
            std::vector<unsigned> set;
            for (unsigned a = 0; a < 12; ++a)
                if (rng() & 1)
                    set.push_back(a);
            std::vector<char> m(13, 0);
            for (unsigned a : set)
                m[a + 1] = 1;
            std::vector<unsigned> all;  // kept as found over a numbering of all 12 atoms
            for (unsigned a = 0; a < 12; ++a)
                all.push_back(a);
            r.remember(all, m);
            kept.push_back(set);
        }
        bool anyModel = false;
        for (const std::vector<unsigned>& set : kept)
            anyModel |= satisfies(cnf, modelOf(set, varNumber, nbVar));
        std::vector<char> model;
        const Flat f(cnf);
        const bool hit = r.find(atomsOf(varNumber, nbVar), f.lits, f.start, model);
        ASSERT_EQ(hit, anyModel) << "round " << round;
        if (hit) {
            ++hits;
            EXPECT_TRUE(satisfies(cnf, model));
            // the most recently kept set that is a model
            size_t k = kept.size();
            while (!satisfies(cnf, modelOf(kept[k - 1], varNumber, nbVar)))
                --k;
            EXPECT_EQ(model, modelOf(kept[k - 1], varNumber, nbVar)) << "round " << round;
        } else {
            ++misses;
        }
    }
    EXPECT_GT(hits, 30u);
    EXPECT_GT(misses, 30u);
}

}  // namespace
