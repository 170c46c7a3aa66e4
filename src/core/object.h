// One object of the objects-and-inheritance language.
//
// How it works: Program::objects (core/program.h) is the vector of objects;
// entry 0 is the default object "#defaultobject" whose facts and rules are
// the program's own (the driver adds it before any input is read). Declared
// objects follow in declaration order, so objects exist exactly when the
// vector holds more than one entry. The pointers of declared objects are
// made by the grammar and live for the whole run.
#pragma once

#include <set>
#include <vector>

#include "core/atom.h"
#include "core/atomset.h"
#include "core/rule.h"

namespace velmor {

struct OID {
    TERM id;                                   // a symbolic constant
    std::vector<unsigned>* parents = nullptr;  // indexes into the objects, or null
    VATOMSET* facts = nullptr;
    std::vector<TRULE<ATOM, TLITERAL<ATOM>>>* rules = nullptr;
    std::set<ATOM>* defeasible = nullptr;  // null for the default object

    OID() = default;
    OID(const TERM& i, std::vector<unsigned>* p, VATOMSET* f,
        std::vector<TRULE<ATOM, TLITERAL<ATOM>>>* r, std::set<ATOM>* d)
        : id(i), parents(p), facts(f), rules(r), defeasible(d) {}
};

}  // namespace velmor
