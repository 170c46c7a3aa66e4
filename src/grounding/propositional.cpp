// The propositional grounder: variable-free programs translated literal by
// literal, with only the EDB literals decided.
#include <iostream>

#include "core/state.h"
#include "grounding/grounding.h"

namespace velmor::grounding {

// Gives false at the first EDB literal that is false, since the conjunction can then never hold;
// `out` may already contain earlier literals, so callers drop it. True EDB literals are left out,
// so true with an empty `out` means the body holds outright.
bool transformConjunction(const CONJUNCTION& body, const VATOMSET& edb, GCONJUNCTION& out) {
    for (const LITERAL& lit : body) {
        if (lit.atom.getKind() == PREDICATE_NAMES::PRED_EDB) {
            const bool fact = edb.contains(lit.atom);
            // With a fact a, `not a` compares true with true and fails the body, while `a`
            // compares true with false and is merely skipped.
            if (fact == lit.negative)
                return false;
            continue;
        }
        out.addUnique(GLITERAL(lit.negative, GATOM(lit.atom)));
    }
    return true;
}

// Gives false only when the EDB alone satisfies a constraint's body; weak constraints are then not
// processed.
bool GroundPropositionalInput(const std::vector<RULE>& rules,
                              const std::vector<CONSTRAINT>& constraints,
                              const std::vector<WEAKCONSTRAINT>& wconstraints, const VATOMSET& edb,
                              GroundProgram& ground, const GrounderSettings& settings) {
    GRULES& groundRules = ground.rules;
    GCONSTRAINTS& groundConstraints = ground.constraints;
    for (const RULE& r : rules) {
        GRULE gr;
        gr.head = std::make_unique<GDISJUNCTION>();
        if (r.head)
            for (const ATOM& h : *r.head) {
                const GATOM g(h);
                bool repeated = false;
                for (const GATOM& e : *gr.head)
                    if (e == g)
                        repeated = true;
                if (!repeated)
                    gr.head->push_back(g);
            }
        if (r.body && !r.body->empty()) {
            GCONJUNCTION body;
            // Leaving here, before the heads are registered, keeps a dropped rule from adding
            // undefined atoms.
            if (!transformConjunction(*r.body, edb, body))
                continue;
            // A body whose literals were all decided true stays null, not an empty conjunction.
            if (!body.empty())
                gr.body = std::make_unique<GCONJUNCTION>(std::move(body));
        }
        // Nothing is decided here beyond the EDB literals: every head atom
        // of a residual rule is undefined, as after the general grounder.
        for (const GATOM& h : *gr.head)
            ground.decided.addUndefined(h.getTheRealOne());
        groundRules.push_back(std::move(gr));
    }
    for (const CONSTRAINT& c : constraints) {
        GCONJUNCTION body;
        if (!transformConjunction(c, edb, body))
            continue;
        if (body.empty()) {
            if (settings.instantiateOnly) {
                std::cout << "% A constraint will always be violated, " << std::endl
                          << "% so this program does not have any answer set." << std::endl
                          << ":- not a_Constant_Never_Occurring_In_Regular_Programs." << std::endl;
                // Only rules and constraints are emptied; undefined atoms already added to
                // `ground.decided` stay.
                groundRules.clear();
                groundConstraints.clear();
            }
            return false;
        }
        groundConstraints.emplace_back(std::move(body));
    }
    for (const WEAKCONSTRAINT& w : wconstraints) {
        GCONJUNCTION body;
        if (transformConjunction(w, edb, body)) {
            // An empty body is violated whatever the remaining atoms turn out to be, so it is kept
            // apart from the undecided ones.
            if (body.empty())
                ground.violatedWeakConstraints.emplace_back(std::move(body), w.weight, w.level);
            else
                ground.weakConstraints.emplace_back(std::move(body), w.weight, w.level);
        }
        // This runs for dropped weak constraints too: with levels 1 and 3, the maximum becomes 3
        // even if the body at level 3 is false.
        const unsigned lv = unsigned(w.level.getInt());
        if (lv > ground.maxWeakConstraintLevel)
            ground.maxWeakConstraintLevel = lv;
    }
    return true;
}

}  // namespace velmor::grounding
