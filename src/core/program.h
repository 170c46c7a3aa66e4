// The non-ground program of one run: what the readers fill and the
// rewritings change.
//
// How it works: the driver builds one Program before anything is read and
// hands it to every stage that reads or changes it: the readers and the
// front-ends' after-parsing hooks (which file statements into it), the
// #import of database facts, the query treatment, the rewritings (the shape
// of analysis/rewriting.h), the grounders and the statistics. Facts of
// predicates that only have facts are `facts`; rules, disjunctive facts and
// the facts of rule-defined predicates are `rules`. `objects` lists the
// objects of the objects-and-inheritance language: entry 0 is the default
// object, whose facts and rules are `facts` and `rules` themselves
// (addDefaultObject); declared objects follow in declaration order. The
// #import and #export directives read are the program's too: the driver
// runs its imports and hands its exports to the printing of the first
// model.
//
// Invariants
//   - A Program is neither copied nor moved: the default object points
//     into it.
//   - The ground flags start true and are only ever cleared: a statement
//     with a variable clears the flag of its list.
//   - `maxIntegerSeen` is the largest integer read (-1 before any).
//   - `maxInteger` is set once: by the driver from -N before anything is
//     read, or by the first #maxint statement; -1 while neither gave it.
#pragma once

#include <set>
#include <vector>

#include "core/atomset.h"
#include "core/conjunction.h"
#include "core/object.h"
#include "core/odbc_directives.h"
#include "core/rule.h"
#include "core/term.h"

namespace velmor {

struct Program {
    VATOMSET facts;
    std::vector<RULE> rules;
    std::vector<CONSTRAINT> constraints;
    std::vector<WEAKCONSTRAINT> weakConstraints;
    // The query conjunction, or null without a query.
    TCONJUNCTION<TLITERAL<ATOM>>* query = nullptr;
    // The objects; the first is the default object (facts and rules above).
    std::vector<OID> objects;
    // The predicates of strongly negated atoms ("-p"), by index.
    std::set<unsigned> negativeAtoms;
    bool rulesGround = true;
    bool constraintsGround = true;
    bool weakConstraintsGround = true;
    bool queryGround = true;
    int maxIntegerSeen = -1;
    // The integer bound: integers range over 0..maxInteger (-N or #maxint).
    int maxInteger = -1;
    // A strict rule was read (the objects-and-inheritance language).
    bool strictRulesExist = false;
    // Set by the basic rewriting: whether a counted built-in literal and
    // whether an aggregate literal occur.
    bool builtinsSeen = false;
    bool aggregatesSeen = false;
    // Set by the projection rewriting: a body qualified for projection.
    bool projectionsExist = false;
    // The #import directives read, those of one data source together, and
    // the #export directives in the order read (core/odbc_directives.h).
    std::vector<ODBC_IMPORT> ODBC_Imports;
    std::vector<ODBC_EXPORT> ODBC_Exports;

    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Appends the default object "#defaultobject" (done once, before any
    // input is read).
    void addDefaultObject() {
        objects.emplace_back(TERM("#defaultobject"), nullptr, &facts, &rules, nullptr);
    }
    // Whether the program declares objects (beside the default object).
    bool objectsExist() const { return objects.size() > 1; }
};

}  // namespace velmor
