// Small text helpers shared by the statement generator's rule, built-in and
// aggregate translations.
//
// How it works: a body literal's argument is named in SQL by the alias of the
// literal's table and the argument's column, which is a1, a2, ... by
// position; a built-in's operand that is not bound yet is first written as a
// placeholder alias and replaced once the binding literal is known.
#pragma once

#include <string>
#include <vector>

#include "core/atom.h"
#include "core/term.h"

namespace velmor::dbeval {

namespace sqltext {

// The first argument position (from 1) of the atom holding the term, or 0.
inline unsigned positionOf(const ATOM& a, const TERM& t) {
    const std::vector<TERM>* params = a.getParams();
    if (!params)
        return 0;
    for (unsigned k = 0; k < params->size(); ++k)
        if ((*params)[k] == t)
            return k + 1;
    return 0;
}

// The placeholder column of operand j of built-in i (external: a database
// function).
inline std::string placeholder(bool external, unsigned i, unsigned j) {
    return std::string(external ? "externalBuiltInAlias" : "builtInAlias") + std::to_string(i) +
           "_" + std::to_string(j) + ".a1";
}

}  // namespace sqltext

}  // namespace velmor::dbeval
