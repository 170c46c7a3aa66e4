// Records of the rules kept from one stability check to the next.
//
// How it works: the checks of a run look at interpretations that differ in
// few atoms, and what the fixpoint and the guess program (checker/
// unfounded.h) read of a rule depends only on the states of its own atoms:
// whether each is true, false, a member of the candidate set X.  RuleMemo
// keeps two records per rule of one FlatRules:
//   - its support: the rule's one true head atom h when h is in X, no
//     negative body atom is true and no positive body atom is false, with
//     the number of its positive body atoms in X (FixpointR's start);
//   - its guess clause: whether the rule constrains the unfounded subsets of
//     X (constrainsUnfoundedSets) and, if so, the clause's atoms in the order
//     the guess program writes them, its positive body atoms in X and then
//     its true head atoms, each atom once (a repeated one keeps its first
//     place), a head atom marked by kHeadBit.
// A refresh reads every atom's state, compares it with the one it recorded
// at its previous refresh, and recomputes the records of the rules of the
// atoms whose state changed (the FlatRules' occurrence lists name them).
// The two records are refreshed apart: the support with X before the
// fixpoint, the clause with X after it.
//
// Invariants: after refreshSupport(rules, I, X) every rule's support record
// is the one a walk over the rule in I and X computes, and after
// refreshClauses every clause record is; records are made for a FlatRules
// only from its second check on (keepsSupport, keepsClauses); they are
// trusted only while
// the FlatRules key, the number of rules and the number of atoms are those
// of the previous refresh (anything else starts afresh, every rule
// recomputed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "checker/flat_rules.h"
#include "core/interpret.h"

namespace velmor::checker {

class RuleMemo {
public:
    // A rule's support record: `head` is its true head atom plus one (0: the
    // rule supports nothing), `inside` its positive body atoms in X.
    struct Support {
        uint32_t head = 0;
        uint32_t inside = 0;
    };
    static constexpr uint32_t kHeadBit = 1u << 31;

    // Whether the records of a kind are kept for these lists: from the
    // second check over their key on (a single check walks the rules
    // directly and costs no records).
    bool keepsSupport(const FlatRules& rules) { return keeps(supportTracker_, rules); }
    bool keepsClauses(const FlatRules& rules) { return keeps(clauseTracker_, rules); }

    void refreshSupport(const FlatRules& rules, const GINTERPRET& I, const GATOMSET& X);
    // Rule i's support record in `values` and `inX`, computed afresh.
    static Support supportOf(const FlatRules& rules, std::size_t i, const TruthValue* values,
                             const uint8_t* inX);
    const Support* supports() const { return supports_.data(); }

    void refreshClauses(const FlatRules& rules, const GINTERPRET& I, const GATOMSET& X);
    // The clause of rule i: its length, -1 when the rule constrains nothing.
    int clauseLength(std::size_t i) const { return clauseLength_[i]; }
    const uint32_t* clause(std::size_t i) const { return clauseAtoms_.data() + clauseStart_[i]; }
    // Clause literals (heads with kHeadBit) of all rules, rule i's from
    // clauseStart()[i]; clauseLengths()[i] as clauseLength(i).
    const uint32_t* clauseAtoms() const { return clauseAtoms_.data(); }
    const uint32_t* clauseStarts() const { return clauseStart_.data(); }
    const int* clauseLengths() const { return clauseLength_.data(); }
    // The clause of rule i as literals of the guess program's variables
    // (+v for a positive body atom, -v for a head atom, v = varNumber[atom]),
    // kept with the numbering that wrote them: `numbering` names the
    // numbering varNumber holds (the same number for the same numbering,
    // never 0), and a clause kept under another, or changed since, is
    // written again.
    const int* numberedClause(std::size_t i, const int* varNumber, uint64_t numbering) {
        if (numberedUnder_[i] != numbering)
            numberClause(i, varNumber, numbering);
        return numbered_.data() + clauseStart_[i];
    }
    // The rules that constrain, and the literals of their clauses.
    std::size_t clauseCount() const { return clauseCount_; }
    std::size_t clauseLiterals() const { return clauseLiterals_; }

private:
    // The atom states one kind of record was last computed from, and the
    // rules whose record is out of date.
    struct Tracker {
        uint64_t key = 0;
        uint64_t asked = 0;  // the key keeps() saw last
        std::size_t rules = 0;
        std::size_t atoms = 0;
        std::vector<uint8_t> state;  // per atom: kTrue | kFalse | kInX, kUnknown before
        std::vector<uint8_t> stale;  // per rule: listed in staleRules
        std::vector<uint32_t> staleRules;
    };
    static bool keeps(Tracker& t, const FlatRules& rules) {
        const bool again = t.key == rules.key() || t.asked == rules.key();
        t.asked = rules.key();
        return again;
    }
    // Brings the tracker to I and X; true when it started afresh.
    bool track(Tracker& t, const FlatRules& rules, const GINTERPRET& I, const GATOMSET& X);
    void markRules(Tracker& t, FlatRules::Atoms list);
    void computeClause(const FlatRules& rules, std::size_t i, const TruthValue* values,
                       const uint8_t* inX);
    void numberClause(std::size_t i, const int* varNumber, uint64_t numbering);

    Tracker supportTracker_, clauseTracker_;
    std::vector<Support> supports_;
    std::vector<uint32_t> clauseStart_;  // per rule: room for its head and positive body
    std::vector<uint32_t> clauseAtoms_;
    std::vector<int> clauseLength_;
    std::vector<int> numbered_;            // numberedClause's literals, per rule
    std::vector<uint64_t> numberedUnder_;  // per rule: their numbering, 0 for none
    std::size_t clauseCount_ = 0, clauseLiterals_ = 0;
    std::vector<uint32_t> seen_;  // per atom: the stamp of the clause that holds it
    uint32_t stamp_ = 0;
};

}  // namespace velmor::checker
