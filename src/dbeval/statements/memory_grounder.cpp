// What memory's grounder makes of a rule (see memory_grounder.h).
#include "dbeval/statements/memory_grounder.h"

#include <algorithm>
#include <memory>

#include "analysis/projection.h"
#include "grounding/ordered_body.h"

namespace velmor::dbeval::memory_grounder {

using analysis::Project;
using analysis::RewritingSettings;
using Rule = TRULE<ATOM, TLITERAL<ATOM>>;

Rule groundersForm(const Rule& rule, bool isConstraint, RewritingSettings settings,
                   std::vector<Rule>* definitions) {
    // With projection off or no body the rule comes back as it is, and definitions keeps whatever
    // it held before.
    if (!settings.projection || !rule.body)
        return rule;
    // The settings came by value, so this switch stays within the call.
    settings.databaseSupport = false;
    std::vector<Rule> rules{rule};
    Rule held(rule);
    if (!isConstraint) {
        Project(rules, nullptr, 0, true, settings);
        // The moved-from rule keeps its slot at the front, so the definitions start at index 1
        // here as they do for a constraint.
        held = std::move(rules.front());
    } else {
        std::vector<TCONSTRAINT<TLITERAL<ATOM>>> constraints{
            TCONSTRAINT<TLITERAL<ATOM>>(*rule.body)};
        Project(rules, &constraints, 0, false, settings);
        *held.body = std::move(constraints.front());
    }
    // Replaces the earlier contents: three entries in rules give two definitions, one entry gives
    // none.
    if (definitions)
        definitions->assign(std::make_move_iterator(rules.begin() + 1),
                            std::make_move_iterator(rules.end()));
    return held;
}

std::vector<unsigned> groundingOrder(const TCONJUNCTION<TLITERAL<ATOM>>& body, int reorder,
                                     int maxInteger, const std::vector<unsigned>* given) {
    namespace g = velmor::grounding;
    static const VATOMSET noFacts;
    static const INTERPRET noAtoms;
    const size_t predicates = ATOM::Predicates.size();
    // Indexed by predicate: a short given leaves ones at the end, a long one is cut. With four
    // predicates, {5,0} becomes {5,0,1,1}.
    std::vector<unsigned> sizes(predicates, 1);
    if (given)
        std::copy(given->begin(), given->begin() + std::min(given->size(), predicates),
                  sizes.begin());
    // A plain array, since std::vector<bool> has no bool* to hand over.
    const std::unique_ptr<bool[]> solved(new bool[predicates]);
    std::fill(solved.get(), solved.get() + predicates, true);
    g::GrounderSettings settings;
    settings.reorder = reorder;
    // Statistics over no atoms: the sizes alone decide.
    g::DBDICTIONARY dictionary(noFacts, noAtoms);
    const g::OrderedBody ordered(body, sizes.data(), nullptr, solved.get(), dictionary, true, 0,
                                 settings, std::max(maxInteger, 0));
    // Entry p is the body index of the literal joined at place p: {2,0,1} starts with the third
    // literal.
    std::vector<unsigned> order;
    for (unsigned p = 0; p < ordered.getSize(); ++p)
        order.push_back(ordered.indexAt(p));
    return order;
}

}  // namespace velmor::dbeval::memory_grounder
