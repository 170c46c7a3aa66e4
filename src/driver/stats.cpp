/*
 * Writes two reports to standard error, one after grounding and one at the end of the run, and
 * computes the size estimates that the first one prints. An estimate walks the non-ground rules or
 * constraints, gathers the distinct variables of each in a fresh VariableSet, and sums the
 * constant count raised to that number. SaturatingPower and SaturatingAdd carry these sums, so a
 * total that reaches the maximum stays there. The structural size is counted from the ground
 * program instead. Several figures come from global tables such as ATOM::Predicates and
 * TERM::Constants, so they describe those tables at the moment of the call.
 */
#include "driver/stats.h"

#include <iostream>
#include <limits>

#include "core/print.h"
#include "core/state.h"
#include "frontends/planning/plan_records.h"
#include "generator/generate.h"

namespace velmor::driver {

namespace {

// Doubles as the mark for "too large": a tally printed with this value means at least that many.
constexpr Tally kTallyMax = std::numeric_limits<Tally>::max();

// The test subtracts instead of adding because kTallyMax - b cannot wrap, while a + b could. With
// a = kTallyMax - 1 and b = 2, a exceeds kTallyMax - 2 and the maximum is returned.
Tally SaturatingAdd(Tally a, Tally b) { return a > kTallyMax - b ? kTallyMax : a + b; }

// Collects the distinct variable numbers of atoms; aggregate atoms are not
// looked into and list-term placeholders do not count.
class VariableSet {
public:
    void addAtom(const ATOM& atom) {
        if (atom.isAggregate())
            return;
        const std::vector<TERM>* params = atom.getParams();
        if (params == nullptr)
            return;
        for (const TERM& t : *params)
            if (t.type == TERM::VARIABLE)
                add(t.index);
    }
    template <class Literals>
    void addLiterals(const Literals& literals) {
        // The sign of a literal plays no part: a variable counts the same in a negated literal as
        // in a positive one.
        for (const TLITERAL<ATOM>& l : literals)
            addAtom(l.atom);
    }
    unsigned count() const { return count_; }

private:
    // The variable number is the index into seen_, which grows on demand. Numbers may have gaps,
    // so the count is kept apart from the vector's size: variables 0 and 3 give a vector of 4
    // entries but a count of 2.
    void add(unsigned v) {
        if (v >= seen_.size())
            seen_.resize(v + 1, false);
        if (!seen_[v]) {
            seen_[v] = true;
            ++count_;
        }
    }
    std::vector<bool> seen_;
    unsigned count_ = 0;
};

// The number of elements of the ground set of an aggregate literal.
Tally AggregateElements(const TLITERAL<GATOM>& literal) {
    const ATOM& atom = literal.atom.getTheRealOne();
    if (!atom.isAggregate())
        return 0;
    // A function without a ground set counts as 0, and getGroundSet is called only after
    // hasGroundSet has confirmed one.
    const AGGREGATEFUNCTION& function = atom.getAggregate().getAggregateFunction();
    return function.hasGroundSet() ? function.getGroundSet().size() : 0;
}

// A null body counts 0. Set elements come on top of the aggregate literal itself, so a body of one
// plain literal and one aggregate over 3 elements has size 2 + 3 = 5.
Tally BodySize(const TCONJUNCTION<TLITERAL<GATOM> >* body, bool countAggregates) {
    if (body == nullptr)
        return 0;
    Tally size = body->size();
    if (countAggregates)
        for (const TLITERAL<GATOM>& l : *body)
            size = SaturatingAdd(size, AggregateElements(l));
    return size;
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

// An exponent of 0 gives 1 even for base 0, so a rule without variables counts as one instance
// even when there are no constants.
Tally SaturatingPower(Tally base, unsigned exponent) {
    Tally result = 1;
    for (unsigned i = 0; i < exponent; ++i) {
        // Dividing first detects the overflow before the multiplication could wrap, and the test
        // for 0 guards that division. With base 10, 10^19 still fits; before the next step 10^19
        // is above kTallyMax / 10, so 10^20 saturates.
        if (base != 0 && result > kTallyMax / base)
            return kTallyMax;
        result *= base;
    }
    return result;
}

Tally tallyGroundAtoms(PREDICATE_NAMES::TYPE kind, Tally c) {
    Tally sum = 0;
    const unsigned count = ATOM::Predicates.size();
    // Indices 0 to 9 are left out whatever their kind. Each remaining predicate of the wanted kind
    // adds c to the power of its arity: with c = 3, arity 2 adds 9 and arity 0 adds 1.
    for (unsigned pred = 10; pred < count; ++pred)
        if (ATOM::Predicates.kindOf(pred) == kind)
            sum = SaturatingAdd(sum, SaturatingPower(c, ATOM::Predicates.arityOf(pred)));
    return sum;
}

Tally tallyGroundRules(const std::vector<TRULE<ATOM, TLITERAL<ATOM> > >& rules, Tally c) {
    Tally sum = 0;
    for (const TRULE<ATOM, TLITERAL<ATOM> >& rule : rules) {
        // One set serves both head and body, so a variable they share counts once. For p(X,Y) :-
        // q(Y,Z). with c = 10 the set holds 3 variables and the rule adds 1000.
        VariableSet vars;
        if (rule.head != nullptr)
            for (const ATOM& a : *rule.head)
                vars.addAtom(a);
        if (rule.body != nullptr)
            vars.addLiterals(*rule.body);
        sum = SaturatingAdd(sum, SaturatingPower(c, vars.count()));
    }
    return sum;
}

Tally tallyGroundConstraints(const std::vector<TCONSTRAINT<TLITERAL<ATOM> > >& constraints,
                             Tally c) {
    Tally sum = 0;
    for (const TCONSTRAINT<TLITERAL<ATOM> >& constraint : constraints) {
        VariableSet vars;
        vars.addLiterals(constraint);
        sum = SaturatingAdd(sum, SaturatingPower(c, vars.count()));
    }
    return sum;
}

Tally tallyStructuralSize(const std::vector<TRULE<GATOM, TLITERAL<GATOM> > >& rules,
                          const std::vector<TCONSTRAINT<TLITERAL<GATOM> > >& constraints,
                          const std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM> > >& weakConstraints) {
    Tally sum = 0;
    for (const TRULE<GATOM, TLITERAL<GATOM> >& rule : rules) {
        // Head atoms and body literals weigh the same: a ground rule with 2 head atoms and 2 plain
        // body literals adds 4. A null head adds nothing.
        if (rule.head != nullptr)
            sum = SaturatingAdd(sum, rule.head->size());
        sum = SaturatingAdd(sum, BodySize(rule.body.get(), true));
    }
    for (const TCONSTRAINT<TLITERAL<GATOM> >& constraint : constraints)
        sum = SaturatingAdd(sum, BodySize(&constraint, true));
    // Weak constraints add their plain size, without the set elements of aggregates.
    for (const TWEAKCONSTRAINT<TLITERAL<GATOM> >& weak : weakConstraints)
        sum = SaturatingAdd(sum, weak.size());
    return sum;
}

void PrintStatisticsAfterGrounding(const RunSettings& settings, const Program& program,
                                   const GroundProgram& ground) {
    const StageOptionRecords& stages = settings.stages;
    std::ostream& err = std::cerr;
    err << "\n\nOptions: "
        << "  OR = " << stages.rewriting.projection << "  ORdr = " << stages.rewriting.deleteRules
        << "  DMS = " << stages.rewriting.magicSets << "  ODMS "
        << stages.rewriting.optimizedMagicSets << "  OS = " << stages.rewriting.subsumption
        << "  OGp = " << settings.propositionalGrounder << "  OGo = " << stages.grounding.reorder
        << "  OGs = " << stages.grounding.semiNaive << "  OH = " << stages.search.useHeuristics
        << "  OPf = " << stages.search.partialChecksForwards << "\n\n";
    const Tally c = TERM::Constants.size();
    // Level 1 gets the short block and level 2 or more the detailed one. The options above and the
    // structural size below are printed at every level.
    if (stages.search.statsLevel == 1) {
        err << "\nResidual Instantiation\n"
            << " Rules                    : " << ground.rules.size() << '\n'
            << " Constraints              : " << ground.constraints.size() << '\n'
            << " Weak Constraints         : " << ground.weakConstraints.size() << '\n';
    } else if (stages.search.statsLevel >= 2) {
        // Only EDB and IDB predicates enter this estimate; predicates of other kinds are left out.
        const Tally herbrand = SaturatingAdd(tallyGroundAtoms(PREDICATE_NAMES::PRED_EDB, c),
                                             tallyGroundAtoms(PREDICATE_NAMES::PRED_IDB, c));
        err << '\n'
            << "Predicates                : " << ATOM::Predicates.size() << '\n'
            << "|Herbrand Base|           : " << herbrand << '\n'
            << "|Residual Herbrand Univ.| : " << c << '\n'
            << "|Residual Herbrand Base|  : " << GINTERPRET::SIZE << '\n'
            << "Facts (EDB)               : " << program.facts.count() << '\n'
            << "Rules (IDB)               : " << program.rules.size() << '\n'
            << " are ground?              : " << YesNo(program.rulesGround) << '\n'
            << " full grounding           : " << tallyGroundRules(program.rules, c) << '\n'
            << " actual grounding         : " << ground.rules.size() << '\n'
            << "Constraints               : " << program.constraints.size() << '\n'
            << " are ground?              : " << YesNo(program.constraintsGround) << '\n'
            << " full grounding           : " << tallyGroundConstraints(program.constraints, c)
            << '\n'
            << " actual grounding         : " << ground.constraints.size() << '\n'
            << "Weak Constraints          : " << program.weakConstraints.size() << '\n'
            << " (actual) grounding       : " << ground.weakConstraints.size() << '\n';
    }
    // Facts are held in program.facts, apart from the three ground lists, so they are added here,
    // each counting 1.
    err << "Structural Size           : "
        << SaturatingAdd(
               tallyStructuralSize(ground.rules, ground.constraints, ground.weakConstraints),
               program.facts.count())
        << '\n';
}

namespace {

// "Time for ... answer set(s)" with the generator's timer `own`.
void PrintAnswerSetTime(std::ostream& err, const char* label, const MODEL_GENERATOR* generator,
                        bool hasModels, const TIMER* own, const TIMER& total) {
    err << label;
    // The order of the cases protects own, which is null when there is no generator. It is
    // dereferenced only when hasModels is true, and the caller sets that only for an existing
    // generator that computed a model.
    if (generator == nullptr)
        err << total;
    else if (hasModels)
        err << (*own + total);
    else
        err << "n/a";
    err << "\n (including instantiation)\n";
}

}  // namespace

void PrintFinalStatistics(const RunSettings& settings, const MODEL_GENERATOR* generator,
                          const StageTimers& timers, const planning::PlanningState& planning) {
    const int statsLevel = settings.stages.search.statsLevel;
    std::ostream& err = std::cerr;
    const bool hasModels = generator != nullptr && generator->modelsComputed != 0;
    if (generator != nullptr)
        generator->printStatistics(err);
    PrintAnswerSetTime(err, "Time for first answer set : ", generator, hasModels,
                       generator ? &generator->firstModelTimer : nullptr, timers[TIMER_TOTAL]);
    PrintAnswerSetTime(err, "Time for all answer sets  : ", generator, hasModels,
                       generator ? &generator->totalTimer : nullptr, timers[TIMER_TOTAL]);
    if (statsLevel >= 2)
        err << "Parsing                   : " << timers[TIMER_PARSING] << '\n'
            << "Rewriting-Basic           : " << timers[TIMER_REWRITING_BASIC] << '\n'
            << "Rewriting-Projection      : " << timers[TIMER_REWRITING_PROJECTION] << '\n'
            << "SubsumptionChecking       : " << timers[TIMER_SUBSUMPTION] << '\n';
    // Printed at every level, which is why the detailed timers are split into one block before it
    // and one after.
    err << "Instantiation time        : " << timers[TIMER_INSTANTIATION] << '\n';
    if (statsLevel >= 2) {
        err << " Depgraph                 : " << timers[TIMER_DEPGRAPH] << '\n'
            << " Postprocessing           : " << timers[TIMER_POSTPROCESSING] << '\n'
            << " Constraints              : " << timers[TIMER_CONSTRAINTS] << '\n';
        // Only the lowest bit of the mode is tested, so modes 1 and 3 print this line and mode 2
        // does not.
        if (settings.frontend == Frontend::kPlanningK && (planning.settings.mode & 1) != 0)
            err << "Plan sec.checks/cache hits: " << planning.checkCounter << "/"
                << planning.cacheHits << '\n';
    }
    // Without a generator there is no object to ask, so a static function of the class prints the
    // timer section and needs the level passed in.
    if (generator != nullptr)
        generator->printTimers(err);
    else
        MODEL_GENERATOR::printTimersWithoutSearch(err, statsLevel);
    err << "\n(Timers are informational only and must not be used for benchmarks.  See\n"
        << "README.md, section Statistics, for further information.)\n";
}

}  // namespace velmor::driver
