/*
 * Turns a small program text into ground rules, constraints and weak constraints, runs the model
 * generator over them and gathers its answer sets as sets of names. Parsing interns each atom and
 * records its name under its ground index; the model callback later uses that table to turn truth
 * values back into names. Aggregate atoms don't come from the text but are built by a separate
 * call, which has to come before the run. The ground sizes are static and shared by all programs
 * of the process, so they are only raised here.
 */
#include "ground_program.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "core/aggregate.h"

using namespace velmor::generator;
using namespace velmor;

namespace {

// A cursor over the text, which it holds by reference, so the string must outlive it. The reading
// methods skip white space first, and `i` never passes the end.
struct Scanner {
    const std::string& s;
    size_t i = 0;
    void skip() {
        while (i < s.size() && std::isspace((unsigned char)s[i]))
            ++i;
    }
    // Matches a bare prefix with no word boundary and moves on only if it matches; near the end
    // the comparison covers just the characters left, so a longer token fails.
    bool eat(const char* t) {
        skip();
        size_t n = std::char_traits<char>::length(t);
        if (s.compare(i, n, t) == 0) {
            i += n;
            return true;
        }
        return false;
    }
    std::string ident() {
        skip();
        size_t b = i;
        while (i < s.size() && (std::isalnum((unsigned char)s[i]) || s[i] == '_'))
            ++i;
        return s.substr(b, i - b);
    }
    int number() {
        skip();
        size_t b = i;
        while (i < s.size() && std::isdigit((unsigned char)s[i]))
            ++i;
        return std::atoi(s.substr(b, i - b).c_str());
    }
    bool atEnd() {
        skip();
        return i >= s.size();
    }
};

}  // namespace

unsigned TextProgram::atom(const std::string& name) {
    GATOM g(ATOM(name.c_str(), nullptr));
    // Indexes are shared with other programs, so the gaps this leaves hold empty names, which
    // `collect` passes over.
    if (names.size() <= g.index)
        names.resize(g.index + 1);
    names[g.index] = name;
    // Interpretations and atom sets must cover the new index: index 7 needs a size of 8.
    if (GINTERPRET::SIZE <= g.index) {
        GINTERPRET::SIZE = g.index + 1;
        GATOMSET::SIZE = g.index + 1;
    }
    return g.index;
}

// The element atoms must be interned already, as they are passed by ground index.
unsigned TextProgram::aggregate(unsigned kind, int lower, int upper,
                                const std::vector<std::pair<int, unsigned> >& elements,
                                const std::string& tag) {
    static std::vector<std::unique_ptr<ATOM> > prototypes(AGGR_KINDS);
    std::vector<TERM> x{TERM::variable(0), TERM::variable(1)};
    TCONJUNCTION<TLITERAL<ATOM> > inner;
    std::vector<TERM> innerArgs{TERM::variable(1)};
    inner.add(TLITERAL<ATOM>(ATOM(("agg_" + tag).c_str(), &innerArgs)));
    AGGREGATEPRED pred(kind, x, inner);
    AGGREGATEATOM ag({TERM(lower, 0), true}, {TERM(upper, 0), true}, pred);
    AGGREGATEFUNCTION& f = *ag.func;
    f.initBounds();
    for (size_t i = 0; i < elements.size(); ++i) {
        // The position as second term keeps equal values apart: (3,a) and (3,b) become the tuples
        // (3,0) and (3,1), so both count.
        std::vector<TERM> tuple{TERM(elements[i].first, 0), TERM(int(i), 0)};
        f.groundSet->insert({tuple, GATOM::fromIndex(elements[i].second)});
        f.updateBounds(tuple[0]);
    }
    f.finishBounds();
    ag.internFunction();
    // One prototype atom per kind lasts for the whole process; each call copies it and puts its
    // own aggregate into the copy.
    std::unique_ptr<ATOM>& proto = prototypes[kind];
    if (!proto)
        proto = std::make_unique<ATOM>(
            ATOM::makeAggregate(aggregateKindName(kind), new AGGREGATEATOM(ag)));
    ATOM atom(*proto);
    atom.getAggregate() = ag;
    GATOM g(atom);
    if (names.size() <= g.index)
        names.resize(g.index + 1);
    names[g.index] = "agg" + tag;
    if (GINTERPRET::SIZE <= g.index) {
        GINTERPRET::SIZE = g.index + 1;
        GATOMSET::SIZE = g.index + 1;
    }
    hasAggregates = true;
    return g.index;
}

TextProgram::TextProgram(const std::string& text) {
    Scanner sc{text};
    while (!sc.atEnd()) {
        TDISJUNCTION<GATOM> head;
        GCONJUNCTION body;
        bool weak = false, isConstraint = false;
        if (sc.eat(":~")) {
            weak = true;
        } else if (sc.eat(":-")) {
            isConstraint = true;
        } else {
            do {
                head.push_back(GATOM::fromIndex(atom(sc.ident())));
            } while (sc.eat("v"));
            // No body follows, so this is a fact or a plain disjunction, stored with a null body.
            if (!sc.eat(":-")) {
                sc.eat(".");
                rules.emplace_back(&head, nullptr);
                continue;
            }
        }
        do {
            bool neg = false;
            sc.skip();
            // The blank belongs to the match, so an atom such as `nothing` is still read as an
            // identifier.
            if (sc.s.compare(sc.i, 4, "not ") == 0) {
                sc.i += 4;
                neg = true;
            }
            body.add(GLITERAL(neg, GATOM::fromIndex(atom(sc.ident()))));
        } while (sc.eat(","));
        sc.eat(".");
        if (weak) {
            sc.eat("[");
            int w = sc.number();
            sc.eat(":");
            int l = sc.number();
            sc.eat("]");
            // Weights are stored in thousandths: [2:1] gives the weight 2000 at level 1.
            // `runGenerator` scales its bounds alike.
            weakConstraints.emplace_back(body, TERM(w * 1000, 0), TERM(l, 0));
            if (unsigned(l) > levels)
                levels = unsigned(l);
        } else if (isConstraint) {
            constraints.emplace_back(body);
        } else {
            rules.emplace_back(&head, &body);
        }
    }
}

namespace {

// The callback gets no user data, so the run in progress is reached through these two pointers;
// runs must therefore not nest or overlap.
RunResult* current = nullptr;
TextProgram* currentProgram = nullptr;

bool collect(MODEL_GENERATOR* g, const INTERPRET*, const GINTERPRET* model) {
    std::set<std::string> m;
    for (unsigned a = 0; a < model->values.size() && a < currentProgram->names.size(); ++a)
        if (isTrueValue(model->values[a]) && !currentProgram->names[a].empty())
            m.insert(currentProgram->names[a]);
    current->models.push_back(m);
    std::ostringstream c;
    c << model->cost;
    current->costs.push_back(c.str());
    g->countPrintedModel();
    return true;
}

}  // namespace

RunResult runGenerator(TextProgram& p, const RunOptions& o) {
    RunResult result;
    current = &result;
    currentProgram = &p;
    unsigned levels = o.levels < 0 ? p.levels : unsigned(o.levels);
    // Levels without a given bound keep the largest value: with two levels and the bound {3}, the
    // weights are 3000 and 0xffffffff. Bounds beyond the level count are dropped.
    COST bound(levels, 0xffffffffu);
    for (size_t i = 0; i < o.bound.size() && i < levels; ++i)
        bound.weights[i] = o.bound[i] * 1000;
    COST initial(levels, 0);
    std::vector<unsigned> seq = o.heuristicSequence;
    if (seq.empty())
        seq = {0, 2, 4, 15, 7, 8, 9, 10, 11};
    std::vector<unsigned> comb(seq.size(), o.combination);
    bool weak = !p.weakConstraints.empty();
    GeneratorSettings settings;
    settings.modelsWanted = o.modelsWanted;
    settings.flags = o.flags;
    // The settings keep pointers to these locals, which are declared before the generator and so
    // outlive it.
    settings.costBound = &bound;
    settings.initialCost = &initial;
    settings.groundWeakConstraintsExist = weak;
    settings.nonGroundWeakConstraintsExist = weak;
    settings.costLevels = levels;
    // Copied first, because the assignments below overwrite single fields of it.
    settings.options = o.search;
    settings.options.traceWeakConstraints = o.trace;
    settings.options.costBoundGiven = o.costBound;
    settings.options.heuristicSequence = seq;
    settings.options.combinationSequence = comb;
    settings.hasAggregates = p.hasAggregates;
    settings.aggregateFunctionCount = AGGREGATEATOM::aggregateFunctionsCount;
    GeneratorCallbacks callbacks;
    callbacks.model = collect;
    MODEL_GENERATOR g(p.ground, settings, callbacks);
    // Ends before the search, so the result has statistics but no models.
    if (o.detcons) {
        g.detcons();
        std::ostringstream st;
        g.printStatistics(st);
        result.statistics = st.str();
        result.wellFoundedInconsistent = g.wellFoundedInconsistent;
        current = nullptr;
        return result;
    }
    g.runToOptimum();
    std::ostringstream st;
    g.printStatistics(st);
    result.statistics = st.str();
    result.modelsComputed = g.modelsComputed;
    result.wellFoundedInconsistent = g.wellFoundedInconsistent;
    current = nullptr;
    return result;
}

// Keeps the order of the models, so comparing two strings also compares the order found. No model
// gives an empty string, a single empty model gives {}.
std::string show(const std::vector<std::set<std::string> >& models) {
    std::string s;
    for (const auto& m : models) {
        s += "{";
        bool first = true;
        for (const auto& a : m) {
            if (!first)
                s += ",";
            s += a;
            first = false;
        }
        s += "}";
    }
    return s;
}
