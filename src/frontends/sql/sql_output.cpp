// Result tables of the SQL front-end.
//
// How it works: a tuple is one line; each value is followed by two tabs
// when it is an integer or a symbol of at most seven characters, else by
// one tab.  The tuples of every file's result predicate are printed in
// reading order of the files, the tuples of one predicate in atom order.
#include <iostream>
#include <set>

#include "core/atom.h"
#include "frontends/sql/sql_frontend.h"
#include "frontends/sql/sql_translate.h"
#include "generator/generate.h"

namespace velmor::sql {

namespace {

void PrintTuple(std::ostream& out, const ATOM& atom) {
    const std::vector<TERM>* args = atom.getParams();
    if (args != nullptr) {
        for (const TERM& t : *args) {
            if (t.isInt()) {
                out << t.getInt() << "\t\t";
            } else {
                const char* text = t.isConstant() ? t.getText() : "";
                out << text << (std::char_traits<char>::length(text) <= 7 ? "\t\t" : "\t");
            }
        }
    }
    out << '\n';
}

// The result predicates that exist, in reading order of their files.
std::vector<unsigned> ResultPredicates(const Translator& translator) {
    std::vector<unsigned> preds;
    for (const std::string& name : translator.interestingPredicates()) {
        auto found = ATOM::Predicates.find(name.c_str());
        if (found.second)
            preds.push_back(found.first);
    }
    return preds;
}

}  // namespace

void SqlCallback(const Translator& translator, const INTERPRET* facts) {
    for (unsigned pred : ResultPredicates(translator))
        for (const ATOM& atom : facts->positive.getSet(pred))
            PrintTuple(std::cout, atom);
}

bool SqlModelCallback(const Translator& translator, MODEL_GENERATOR* generator,
                      const INTERPRET* facts, const GINTERPRET* model) {
    if (generator->modelsPrinted != 0)
        std::cout << '\n';
    const std::vector<unsigned> preds = ResultPredicates(translator);
    for (unsigned pred : preds) {
        ATOMSET tuples;
        if (facts != nullptr)
            tuples = facts->positive.getSet(pred);
        if (model != nullptr)
            for (unsigned i = 0; i < model->values.size(); ++i)
                if (isTrueValue(model->values[i])) {
                    const ATOM& atom = GATOM::fromIndex(i).getTheRealOne();
                    if (atom.getIndex() == pred)
                        tuples.insert(atom);
                }
        for (const ATOM& atom : tuples)
            PrintTuple(std::cout, atom);
    }
    if (generator->optimumKnown)
        generator->countPrintedModel();
    return true;
}

}  // namespace velmor::sql
