/*
 * Simplifies a program in place by deleting rules and constraints or shortening their bodies and
 * heads. BasicRewriting clears the two flags, then walks the rules and after them the constraints.
 * Both walks scan the positive part first, since that can delete the whole element, and then
 * compact the negative part. A rule that loses its whole head moves to the constraint list and is
 * examined a second time there. The helpers return false to have the caller erase the element.
 */
#include "analysis/basic_rewriting.h"

#include "core/end_of_run.h"

namespace velmor::analysis {

namespace {

PREDICATE_NAMES::TYPE kindOf(const TLITERAL<ATOM>& l) {
    return ATOM::Predicates.kinds[l.atom.pred];
}

// Drops the negative literals over undefined predicates (when deleting is
// on) and notes negative aggregates.
template <class BODY>
void rewriteNegativePart(BODY& body, bool deleteRules, bool& aggregatesSeen) {
    // Compacts in place: out is the next slot to fill and never passes i. With separator 2, size 5
    // and literal 3 dropped, literal 4 moves to slot 3 and the tail is cut to size 4. The positive
    // part is untouched, so separator stays valid.
    size_t out = body.separator;
    for (size_t i = body.separator; i < body.size(); ++i) {
        const PREDICATE_NAMES::TYPE k = kindOf(body[i]);
        if (k == PREDICATE_NAMES::PRED_AGGREGATE)
            aggregatesSeen = true;
        if (k == PREDICATE_NAMES::PRED_UNDEF && deleteRules)
            continue;
        if (out != i)
            body[out] = std::move(body[i]);
        ++out;
    }
    body.erase(body.begin() + out, body.end());
}

// Notes built-in and aggregate literals of the positive part; false when a
// positive literal is over a predicate nothing defines and such bodies are
// deleted.
bool scanPositivePart(const TCONJUNCTION<TLITERAL<ATOM>>& body, bool deleteRules,
                      bool& builtinsSeen, bool& aggregatesSeen) {
    for (size_t i = 0; i < body.separator; ++i) {
        switch (kindOf(body[i])) {
            case PREDICATE_NAMES::PRED_UNDEF:
                // Flags set by earlier literals of this body remain set although the body is
                // deleted.
                if (deleteRules)
                    return false;
                break;
            case PREDICATE_NAMES::PRED_BUILTIN:
            case PREDICATE_NAMES::PRED_FUNCTION:
                builtinsSeen = true;
                break;
            case PREDICATE_NAMES::PRED_AGGREGATE:
                aggregatesSeen = true;
                break;
            default:
                break;
        }
    }
    return true;
}

// Returns false when the rule must be deleted.
bool rewriteRule(TRULE<ATOM, TLITERAL<ATOM>>& rule, bool deleteRules, bool& builtinsSeen,
                 bool& aggregatesSeen, std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& constraints) {
    if (!rule.body)
        return true;
    TCONJUNCTION<TLITERAL<ATOM>>& body = *rule.body;
    if (!scanPositivePart(body, deleteRules, builtinsSeen, aggregatesSeen))
        return false;
    rewriteNegativePart(body, deleteRules, aggregatesSeen);
    // Checked before the head is filtered: with no literals left there is nothing to compare, and
    // the head stays whole.
    if (body.empty()) {
        rule.body.reset();
        return true;
    }
    if (rule.head) {
        TDISJUNCTION<ATOM>& head = *rule.head;
        size_t out = 0;
        // A head atom goes when the same atom is negated in the body: a v b :- c, not a becomes b
        // :- c, not a. Literals already dropped above are no longer compared.
        for (size_t h = 0; h < head.size(); ++h) {
            bool negatedInBody = false;
            for (size_t i = body.separator; i < body.size() && !negatedInBody; ++i)
                negatedInBody = (head[h] == body[i].atom);
            if (negatedInBody)
                continue;
            if (out != h)
                head[out] = std::move(head[h]);
            ++out;
        }
        head.erase(head.begin() + out, head.end());
        if (head.empty()) {
            // The body is handed on before returning false, because the caller then erases the
            // rule that owns it.
            constraints.emplace_back(body);
            return false;
        }
    }
    return true;
}

// Returns false when the constraint must be deleted.
bool rewriteConstraint(TCONSTRAINT<TLITERAL<ATOM>>& c, bool deleteRules, bool& builtinsSeen,
                       bool& aggregatesSeen) {
    if (!scanPositivePart(c, deleteRules, builtinsSeen, aggregatesSeen))
        return false;
    rewriteNegativePart(c, deleteRules, aggregatesSeen);
    if (c.empty())
        StopRun(0);
    return true;
}

}  // namespace

RewritingStatus BasicRewriting(Program& program, const RewritingSettings& settings) {
    std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules = program.rules;
    std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& constraints = program.constraints;
    const bool deleteRules = settings.deleteRules;
    bool& builtinsSeen = program.builtinsSeen;
    bool& aggregatesSeen = program.aggregatesSeen;
    builtinsSeen = false;
    aggregatesSeen = false;
    for (size_t r = 0; r < rules.size();) {
        if (rewriteRule(rules[r], deleteRules, builtinsSeen, aggregatesSeen, constraints))
            ++r;
        else
            rules.erase(rules.begin() + r);
    }
    for (size_t c = 0; c < constraints.size();) {
        if (rewriteConstraint(constraints[c], deleteRules, builtinsSeen, aggregatesSeen))
            ++c;
        else
            constraints.erase(constraints.begin() + c);
    }
    return RewritingStatus::kDone;
}

}  // namespace velmor::analysis
