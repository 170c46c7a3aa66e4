#include "ground_program.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "core/options.h"

void SafeExit(int code) { std::exit(code); }

namespace {

struct Scanner {
    std::string const& s;
    size_t i = 0;
    void skip() {
        while (i < s.size() && std::isspace((unsigned char)s[i]))
            ++i;
    }
    bool eat(char const* t) {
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

} // namespace

unsigned GroundProgram::atom(std::string const& name) {
    GATOM g(ATOM(name.c_str(), nullptr));
    if (names.size() <= g.index)
        names.resize(g.index + 1);
    names[g.index] = name;
    if (GINTERPRET::SIZE <= g.index) {
        GINTERPRET::SIZE = g.index + 1;
        GATOMSET::SIZE = g.index + 1;
    }
    return g.index;
}

GroundProgram::GroundProgram(std::string const& text) {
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
            if (!sc.eat(":-")) {
                sc.eat(".");
                rules.emplace_back(&head, nullptr);
                continue;
            }
        }
        do {
            bool neg = false;
            sc.skip();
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

RunResult* current = nullptr;
GroundProgram* currentProgram = nullptr;

bool collect(MODEL_GENERATOR* g, INTERPRET const*, GINTERPRET const* model) {
    std::set<std::string> m;
    for (unsigned a = 0; a < model->values.size() && a < currentProgram->names.size(); ++a)
        if (isTrueValue(model->values[a]) && !currentProgram->names[a].empty())
            m.insert(currentProgram->names[a]);
    current->models.push_back(m);
    std::ostringstream c;
    c << model->cost;
    current->costs.push_back(c.str());
    ++g->modelsPrinted;
    if (g->modelsWanted != 0 && unsigned(g->modelsPrinted) == g->modelsWanted)
        g->searchState = 1;
    return true;
}

} // namespace

RunResult runGenerator(GroundProgram& p, RunOptions const& o) {
    RunResult result;
    current = &result;
    currentProgram = &p;
    unsigned levels = o.levels < 0 ? p.levels : unsigned(o.levels);
    COST bound(levels, 0xffffffffu);
    for (size_t i = 0; i < o.bound.size() && i < levels; ++i)
        bound.weights[i] = o.bound[i] * 1000;
    COST initial(levels, 0);
    std::vector<unsigned> seq = {0, 2, 4, 15, 7, 8, 9, 10, 11};
    std::vector<unsigned> comb(seq.size(), 0);
    bool weak = !p.weakConstraints.empty();
    MODEL_GENERATOR g(p.rules, p.constraints, p.weakConstraints, nullptr, nullptr, nullptr,
                      o.modelsWanted, &bound, o.flags, collect, nullptr, false, &initial, weak,
                      weak, o.trace, o.costBound, levels, 0, seq, comb);
    if (o.detcons) {
        g.detcons();
        std::ostringstream st;
        g.printStatistics(st);
        result.statistics = st.str();
        result.wellFoundedInconsistent = g.wellFoundedInconsistent;
        current = nullptr;
        return result;
    }
    g.run();
    if (weak && !g.optimumKnown && g.bestModel) {
        g.optimumKnown = true;
        if (o.modelsWanted == 1) {
            collect(&g, nullptr, g.bestModel);
        } else {
            *g.lowerBound = initial;
            g.run();
        }
    }
    std::ostringstream st;
    g.printStatistics(st);
    result.statistics = st.str();
    result.modelsComputed = g.modelsComputed;
    result.wellFoundedInconsistent = g.wellFoundedInconsistent;
    current = nullptr;
    return result;
}

std::string show(std::vector<std::set<std::string> > const& models) {
    std::string s;
    for (auto const& m : models) {
        s += "{";
        bool first = true;
        for (auto const& a : m) {
            if (!first)
                s += ",";
            s += a;
            first = false;
        }
        s += "}";
    }
    return s;
}
