/*
 * Writes terms, aggregates, atoms and weak constraint terms as text, each operator building on the
 * ones for its parts. A ground atom goes to the atom operator, which hands an aggregate on to the
 * aggregate operator, and that one comes back to atoms for its elements. The only state kept
 * between calls is one integer in each stream's format storage, read whenever a ground atom is
 * printed.
 */
#include "core/print.h"

namespace velmor {

// Variables have no name here, only their index, so index 3 prints as "_3" for both variable
// types. A type not listed prints nothing.
std::ostream& operator<<(std::ostream& out, const TERM& t) {
    switch (t.type) {
        case TERM::CONSTANT:
            return out << t.getText();
        case TERM::INTEGER:
            return out << t.getInt();
        case TERM::VARIABLE:
        case TERM::XVARIABLE:
            return out << "_" << t.index;
        default:
            return out;
    }
}

namespace {
// A guard prints only as a variable or an integer.
void printGuard(std::ostream& out, const TERM& g) {
    if (g.type == TERM::VARIABLE || g.type == TERM::INTEGER)
        out << g;
}

// Aggregate elements always show the atom's own form (never -satlike).
void printElementAtom(std::ostream& out, const GATOM& g) { out << g.getTheRealOne(); }
}  // namespace

std::ostream& operator<<(std::ostream& out, const AGGREGATEATOM& a) {
    printGuard(out, a.lower);
    out << (a.lowerInclusive ? " <= " : " < ");
    // Without a function, the kind comes from the atom itself and the braces stay empty.
    const AGGREGATEFUNCTION* f = a.hasFunction() ? &a.getAggregateFunction() : nullptr;
    out << aggregateKindName(f ? f->kind : a.aggregateKind) << "{";
    if (f) {
        // An empty ground set selects the symbolic form: the variables, then the first atom of the
        // conjunction.
        const AGGREGATESET& set = f->getGroundSet();
        if (!set.empty()) {
            bool first = true;
            for (const AGGREGATEELEMENT& e : set) {
                if (!first)
                    out << ",";
                first = false;
                out << "<";
                // Parentheses keep several terms apart from the atom that follows: <1,p(1)> but
                // <(1,2),p(1,2)>.
                bool paren = e.first.size() >= 2;
                if (paren)
                    out << "(";
                print_list(out, e.first, ",");
                if (paren)
                    out << ")";
                out << ",";
                printElementAtom(out, e.second);
                out << ">";
            }
        } else {
            print_list(out, f->variables, ",");
            out << " : ";
            if (!f->conjunction.empty())
                out << f->conjunction.front().atom;
        }
    }
    out << "}" << (a.upperInclusive ? " <= " : " < ");
    printGuard(out, a.upper);
    return out;
}

std::ostream& operator<<(std::ostream& out, const ATOM& a) {
    if (a.isAggregate())
        return a.aggregate ? out << *a.aggregate : out;
    out << a.getPredName();
    if (a.params && !a.params->empty()) {
        out << "(";
        print_list(out, *a.params, ",");
        out << ")";
    }
    return out;
}

namespace {
// The slot of a stream's format state that holds how it prints ground atoms:
// 0 (a stream's own start) as atoms, 1 as indexes. Allocated once for the
// process, like every such slot; the value is each stream's own.
int GroundAtomFormSlot() {
    // Each xalloc call returns a new slot, so the static keeps the setter and the ground atom
    // operator on the same one.
    static const int slot = std::ios_base::xalloc();
    return slot;
}
}  // namespace

void PrintGroundAtomsAsIndexes(std::ostream& out, bool asIndexes) {
    out.iword(GroundAtomFormSlot()) = asIndexes ? 1 : 0;
}

std::ostream& operator<<(std::ostream& out, const GATOM& g) {
    const ATOM& a = g.getTheRealOne();
    // Aggregates are written out even on a stream set to indexes.
    if (out.iword(GroundAtomFormSlot()) != 0 && !a.isAggregate())
        return out << g.index;
    return out << a;
}

void printWeakConstraintTerms(std::ostream& out, const TERM& weight, const TERM& level) {
    out << "[";
    if (weight.type == TERM::VARIABLE)
        out << "_" << weight.index;
    else if (weight.type == TERM::INTEGER)
        out << weight.getInt() / 1000;
    out << ":";
    if (level.type == TERM::VARIABLE)
        out << "_" << level.index;
    else if (level.type == TERM::INTEGER)
        out << level.getInt();
    out << "]";
}

}  // namespace velmor
