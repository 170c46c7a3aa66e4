/*
 * Turns list terms such as [a,X] and [H|T] into placeholder variables while a statement is read,
 * and into body atoms that build or split the lists once it is complete. The ListOf and ListHead
 * functions file a description in XTermTable under the placeholder's number, and buildXTermAtom
 * later picks the atoms for it. rewriteXTerms treats the head before the body, since atoms made
 * for head lists land in the body and may hold inner lists that the body pass must still resolve.
 * headLiteral and tempConjunction carry the decisions of the first pass into the second.
 */
#include "language/lists.h"

#include <cstdlib>
#include <cstring>

#include "core/end_of_run.h"
#include "language/build.h"
#include "language/parser.h"
#include "language/reader_state.h"

namespace velmor {
namespace language {

using CONJ_T = TCONJUNCTION<TLITERAL<ATOM>>;
using RULE_T = TRULE<ATOM, TLITERAL<ATOM>>;

namespace {

const TERM kTrue() { return TERM("true"); }

ATOM Function(const char* name, std::vector<TERM>&& args) {
    return ATOM(name, &args, PREDICATE_NAMES::PRED_FUNCTION);
}

TERM PlainVariable(const TERM& t) { return t.isXVariable() ? TERM::variable(t.index) : t; }

bool IsVariableLike(const TERM& t) { return t.isVariable() || t.isXVariable(); }

// Element constants are passed as symbols of the same text.
TERM ElementTerm(const TERM& e) {
    if (e.isInt())
        return TERM(e.getText());
    return e;
}

std::string ElementText(const TERM& e) {
    if (e.isConstant() || e.isInt())
        return e.getText();
    return std::string();
}

TERM FreshCatVariable() {
    std::string name = "cat" + std::to_string(countVar++);
    return TERM::variable(LocalVariables.record(name));
}

// Construction of an element list "[e1,...,en]" from its parts.
void ConstructElements(const std::vector<TERM>& elements, const TERM& v, std::vector<ATOM>& out) {
    isOpenList = true;
    bool anyVariable = false;
    for (const TERM& e : elements)
        if (IsVariableLike(e))
            anyVariable = true;
    if (!anyVariable) {
        std::string joined;
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i)
                joined += ',';
            joined += ElementText(elements[i]);
        }
        // Text without variables is passed whole and without brackets: [a,b] gives
        // #packDummy("a,b", v).
        out.push_back(Function("#packDummy", {TERM(joined.c_str()), v}));
        return;
    }
    // With a variable present the text is joined piece by piece, each #cat result feeding the
    // next: [a,X,b] gives #cat("[a,", X, cat0) and #cat(cat0, ",b]", v). s gathers constants until
    // a variable or the end flushes them; pending says that s holds one that needs a comma after
    // it.
    std::string s = "[";
    bool pending = false, first = true;
    TERM partial;
    for (const TERM& e : elements) {
        if (!IsVariableLike(e)) {
            if (pending)
                s += ',';
            s += ElementText(e);
            pending = true;
        } else if (first) {
            if (pending)
                s += ',';
            TERM f = FreshCatVariable();
            out.push_back(Function("#cat", {TERM(s.c_str()), e, f}));
            s.clear();
            partial = f;
            first = false;
            pending = false;
        } else {
            // A later variable takes two steps, separator then value, as #cat joins two texts at a
            // time: for [X,a,Y] the separator is ",a,", for [X,Y] just ",".
            TERM f1 = FreshCatVariable();
            std::string sep = pending ? "," + s + "," : ",";
            out.push_back(Function("#cat", {partial, TERM(sep.c_str()), f1}));
            TERM f2 = FreshCatVariable();
            out.push_back(Function("#cat", {f1, e, f2}));
            partial = f2;
            s.clear();
            pending = false;
        }
    }
    std::string last = s.empty() ? "]" : "," + s + "]";
    out.push_back(Function("#cat", {partial, TERM(last.c_str()), v}));
}

void ConstructHeadTail(const TERM& h, const TERM& t, const TERM& v, std::vector<ATOM>& out) {
    out.push_back(Function("#pack", {ElementTerm(h), t, v}));
    out.push_back(Function("#packHTok", {t, kTrue()}));
    auto& reader = velmor::language::Reader();
    // Remembered for checkListHead until the next pack overwrites it or rewriteXTerms clears it.
    reader.paramsCurrentPack = {h, t, v};
    reader.hasParamsCurrentPack = true;
}

bool InHeadLiterals(const TLITERAL<ATOM>& lit) { return headLiteral.count(lit) != 0; }

bool IsEquality(const ATOM& a) {
    return !a.isAggregate() && a.getIndex() == BUILTIN_EQUAL &&
           a.getKind() == PREDICATE_NAMES::PRED_BUILTIN;
}

// Placeholders left in deferred literals stand for the variables they were
// rewritten into elsewhere in the statement.
void PlainArguments(ATOM& atom) {
    if (std::vector<TERM>* params = atom.getParams())
        for (TERM& t : *params)
            t = PlainVariable(t);
}

void AddDeferred(CONJ_T& body) {
    // The rounds of rewriteXTermsInBody do not visit deferred literals, so their placeholders are
    // made plain here.
    for (TLITERAL<ATOM>& l : tempConjunction) {
        PlainArguments(l.atom);
        body.add(l);
    }
    tempConjunction.clear();
    tempConjunction.separator = 0;
}

}  // namespace

// The counter keeps equal lists apart: two [a] in one statement become X_List_0 and X_List_1, each
// with its own variable number and table entry.
TERM newXTERM(const std::string& name, const std::vector<TERM>& terms, TERM::TYPE type) {
    std::string variable = "X_" + name + "_" + std::to_string(XTermTable.counter);
    unsigned number = LocalVariables.record(variable);
    XTermTable.terms[number] = XTERM{name, terms};
    ++XTermTable.counter;
    return TERM::make(type, number);
}

// Goes down through nested placeholders, so [H|[X|T]] appends H, X, T in reading order; a variable
// that occurs twice is appended twice.
void variablesInComplexTerm(std::vector<TERM>& variables, const TERM& term) {
    auto it = XTermTable.terms.find(term.index);
    if (!term.isXVariable() || it == XTermTable.terms.end())
        return;
    for (const TERM& e : it->second.args) {
        if (e.isVariable())
            variables.push_back(e);
        else if (e.isXVariable())
            variablesInComplexTerm(variables, e);
    }
}

// Asks whether terms[0] has the number of the head, tail or result of the latest #pack.
// buildXTermAtom then builds a head-and-tail list even in body mode instead of taking it apart.
bool checkListHead(const std::vector<TERM>& terms) {
    const auto& reader = velmor::language::Reader();
    if (terms.empty() || !reader.hasParamsCurrentPack)
        return false;
    for (const TERM& t : reader.paramsCurrentPack)
        if (t.index == terms[0].index)
            return true;
    return false;
}

// A term that is no known placeholder yields no atoms and no error. A form or mode outside the
// cases below yields no atoms either, but is reported and counted.
std::vector<ATOM> buildXTermAtom(RuleReading& reading, const TERM& term, const std::string& mode) {
    std::vector<ATOM> out;
    auto it = XTermTable.terms.find(term.index);
    if (!term.isXVariable() || it == XTermTable.terms.end())
        return out;
    const XTERM& x = it->second;
    TERM v = TERM::variable(term.index);
    bool head = mode == "HTLHEAD";
    if (x.name == "List" && head) {
        ConstructElements(x.args, v, out);
    } else if (x.name == "List" && mode == "HTLBODY") {
        // Positions count from 1: [a,B] gives #memberNth(V, 1, a) and #memberNth(V, 2, B).
        for (size_t i = 0; i < x.args.size(); ++i)
            out.push_back(Function("#memberNth",
                                   {v, TERM(static_cast<int>(i + 1), 0), ElementTerm(x.args[i])}));
    } else if (x.name == "LISTHT" && x.args.size() == 2 && (head || mode == "HTLBODY")) {
        const TERM& h = x.args[0];
        const TERM& t = x.args[1];
        if (head || checkListHead({v})) {
            ConstructHeadTail(h, t, v, out);
        } else {
            out.push_back(Function("#head", {v, ElementTerm(h)}));
            out.push_back(Function("#tail", {v, t}));
            out.push_back(Function("#unpack", {v, kTrue()}));
        }
    } else if (x.name == "LISTBUILTINONE" && !x.args.empty() && (head || mode == "HTLBODY")) {
        out.push_back(Function("#packDummy", {x.args[0], v}));
    } else {
        ReportReadError(&reading.status, "Syntax for lists error");
        reading.countError();
    }
    return out;
}

void rewriteXTermsInHead(RuleReading& reading, TDISJUNCTION<ATOM>& head, CONJ_T& body) {
    for (ATOM& atom : head) {
        std::vector<TERM>* params = atom.getParams();
        if (!params)
            continue;
        for (size_t k = 0; k < params->size(); ++k) {
            TERM arg = (*params)[k];
            if (!arg.isXVariable())
                continue;
            std::vector<ATOM> atoms = buildXTermAtom(reading, arg, "HTLHEAD");
            for (size_t i = 0; i < atoms.size(); ++i) {
                TLITERAL<ATOM> lit(false, atoms[i]);
                // The first atom builds the list and joins the body marked as constructing. What
                // follows it is a #packHTok test, deferred to the end, unless isOpenList says that
                // the atoms form a #cat chain, which is needed whole.
                if (i == 0 || isOpenList) {
                    headLiteral[lit] = true;
                    body.add(lit);
                } else {
                    tempConjunction.add(lit);
                }
            }
            // Cleared after each argument; otherwise the #packHTok of a following [H|T] would be
            // marked as constructing and not deferred.
            isOpenList = false;
            params = atom.getParams();
            (*params)[k] = PlainVariable(arg);
        }
    }
}

void rewriteXTermsInBody(RuleReading& reading, CONJ_T& body) {
    // Works in rounds, because an atom made for an outer list can hold the placeholder of an inner
    // one. The head p([a|[b|T]]) leaves #pack(a, X0, X1) in the body; round one adds #pack(b, T,
    // X0), and round two finds nothing to replace and ends the loop.
    size_t position = 0;
    while (true) {
        std::vector<TLITERAL<ATOM>> made;
        for (size_t i = position; i < body.size(); ++i) {
            if (body[i].atom.isAggregate())
                continue;
            bool equality = IsEquality(body[i].atom);
            // Looked up before the arguments are touched, as replacing one changes the literal
            // used as the key. Placeholders inside a constructing literal are parts of a list
            // being built, so they are built too.
            bool constructs = InHeadLiterals(body[i]);
            std::vector<TERM>* params = body[i].atom.getParams();
            if (!params)
                continue;
            for (size_t k = 0; k < params->size(); ++k) {
                TERM arg = (*params)[k];
                if (!arg.isXVariable())
                    continue;
                // In an equality an element list is built from its parts,
                // while a head-and-tail list is taken apart: L == [H|T]
                // binds H and T from L.
                bool headMode = constructs;
                if (!headMode && equality) {
                    auto it = XTermTable.terms.find(arg.index);
                    headMode = it == XTermTable.terms.end() || it->second.name != "LISTHT";
                }
                std::vector<ATOM> atoms =
                    buildXTermAtom(reading, arg, headMode ? "HTLHEAD" : "HTLBODY");
                for (ATOM& a : atoms) {
                    TLITERAL<ATOM> lit(false, std::move(a));
                    if (headMode)
                        headLiteral[lit] = true;
                    made.push_back(std::move(lit));
                }
                if (headMode)
                    isOpenList = false;
                params = body[i].atom.getParams();
                (*params)[k] = PlainVariable(arg);
            }
        }
        if (made.empty())
            break;
        size_t firstNew = body.separator;
        for (TLITERAL<ATOM>& lit : made) {
            if (std::strcmp(lit.atom.getPredName(), "#packHTok") == 0)
                tempConjunction.add(lit);
            else
                body.add(lit);
        }
        position = firstNew;
    }
    AddDeferred(body);
}

void rewriteXTerms(RuleReading& reading, TDISJUNCTION<ATOM>* head, CONJ_T* body) {
    if (head)
        rewriteXTermsInHead(reading, *head, *body);
    rewriteXTermsInBody(reading, *body);
    // The table must outlast both passes, as inner placeholders are looked up during the body
    // rounds. Variable numbers start again with the next statement, so entries left here could
    // match its terms.
    XTermTable.clear();
    hasXTerm = false;
    headLiteral.clear();
    velmor::language::Reader().paramsCurrentPack.clear();
    velmor::language::Reader().hasParamsCurrentPack = false;
}

bool rewriteQuery(RuleReading& reading, CONJ_T& query) {
    // Variables are gathered first, because rewriteXTerms clears the table that leads to those
    // inside lists. p(X,[H|T]), q(X) gives aux___query(X,H,T,X): duplicates are kept.
    std::vector<TERM> variables;
    for (const TLITERAL<ATOM>& l : query) {
        const std::vector<TERM>* params = l.atom.getParams();
        if (!params)
            continue;
        bool any = false;
        for (const TERM& t : *params)
            if (IsVariableLike(t))
                any = true;
        if (!any)
            continue;
        for (const TERM& t : *params) {
            if (t.isVariable())
                variables.push_back(t);
            else if (t.isXVariable())
                variablesInComplexTerm(variables, t);
        }
    }
    ATOM aux("aux___query", &variables, PREDICATE_NAMES::PRED_IDB);
    rewriteXTerms(reading, nullptr, &query);
    auto* rule = new RULE_T();
    rule->head = std::make_unique<TDISJUNCTION<ATOM>>();
    rule->head->push_back(aux);
    rule->body = std::make_unique<CONJ_T>(query);
    newRule(reading, rule);
    query.clear();
    query.separator = 0;
    query.add(TLITERAL<ATOM>(false, aux));
    return true;
}

TERM ListOfElements(std::vector<TERM>* elements) {
    hasXTerm = true;
    // A single variable has its own form: [X] is made with one #packDummy from X, while [a] and
    // [X,Y] are filed as List.
    const char* form =
        (elements->size() == 1 && (*elements)[0].isVariable()) ? "LISTBUILTINONE" : "List";
    TERM t = newXTERM(form, *elements, TERM::XVARIABLE);
    delete elements;
    return t;
}

TERM ListHeadTail(TERM* head, TERM* tail) {
    hasXTerm = true;
    TERM t = newXTERM("LISTHT", {*head, *tail}, TERM::XVARIABLE);
    delete head;
    delete tail;
    return t;
}

TERM ListHeadTailVariable(RuleReading& reading, TERM* head, const char* tail) {
    if (!std::isupper(static_cast<unsigned char>(tail[0]))) {
        ReportReadError(
            &reading.status,
            "Syntax for lists requires a variable or a list after the vertical bar '|'");
        reading.countError();
        StopRunDirect(1);
    }
    hasXTerm = true;
    TERM t = newXTERM("LISTHT", {*head, newTERM(tail)}, TERM::XVARIABLE);
    delete head;
    return t;
}

// Leaves XTermTable and headLiteral filled, since the enclosing statement may still have
// placeholders to look up; its own rewriteXTerms clears them.
void RewriteListsOfAuxiliaryBody(RuleReading& reading, CONJ_T& body) {
    rewriteXTermsInBody(reading, body);
}

}  // namespace language
}  // namespace velmor
