// Translation of recorded statements into time-stamped rules.
//
// How it works: every fluent and action literal gets the time as a last
// parameter ("0" in the initial state, "T$1" for the current state, "T$"
// for the state an action or a transition starts from); a time atom in the
// body ranges the time over the steps of the plan.  The rule is written as
// text and read by the main grammar (parseStringStream), which files it in
// the program handed in.  Before that, the safety completion adds the
// requires-parts of the declarations as typing literals for the atoms whose
// variables would otherwise stay unbound.
#include <cctype>
#include <iostream>
#include <sstream>

#include "core/end_of_run.h"
#include "core/internal_error.h"
#include "core/options.h"
#include "frontends/planning/plan_records.h"
#include "frontends/planning/plan_translate.h"
#include "language/parser.h"

namespace velmor::planning {

using language::parseStringStream;

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool IsUpper(const std::string& text) {
    return !text.empty() && std::isupper(static_cast<unsigned char>(text[0])) != 0;
}

// Appends `piece` keeping only letters and digits; every other character
// becomes "_" and two hex digits, so the result is a valid part of a
// variable name and different pieces stay different.
void AppendNamePiece(std::string& out, const std::string& piece) {
    static const char* const hex = "0123456789abcdef";
    for (unsigned char c : piece) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '_';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

}  // namespace

std::string TypingVariableName(const std::string& variable, const KATOM& atom) {
    // "__" never occurs inside an encoded piece (an encoded "_" is always
    // followed by a hex digit), so it separates the name and the parameters
    // without ambiguity: f(ab,c) and f(a,bc) get different names.
    std::string name = variable;
    name += '_';
    AppendNamePiece(name, atom.name);
    for (const std::string& p : atom.params) {
        name += "__";
        AppendNamePiece(name, p);
    }
    return name;
}

void KRULE::save(const PlanningState& plan) {
    std::vector<KATOM> collected;
    if (head)
        collected.push_back(*head);
    for (const KLITERAL& l : ifPart) {
        if (!plan.isFluent(l.atom.name))
            continue;
        if (l.naf || (plan.settings.languageC && head))
            collected.push_back(l.atom);
    }
    for (const KLITERAL& l : afterPart)
        if (l.naf && (plan.isAction(l.atom.name) || plan.isFluent(l.atom.name)))
            collected.push_back(l.atom);

    for (const KATOM& a : collected) {
        const KRULE* decl = nullptr;
        for (const KRULE& d : plan.declarations) {
            if (d.head->name == a.name ||
                (StartsWith(a.name, "$exec_") && d.head->name == a.name.substr(6))) {
                decl = &d;
                break;
            }
        }
        if (decl == nullptr)
            continue;
        const KPARAMS& declParams = decl->head->params;
        for (const KLITERAL& r : decl->ifPart) {
            KLITERAL typed(r.naf, KATOM(r.atom.negative, r.atom.name));
            for (const std::string& p : r.atom.params) {
                std::size_t i = 0;
                while (i < declParams.size() && declParams[i] != p)
                    ++i;
                if (i < declParams.size() && i < a.params.size())
                    typed.atom.params.push_back(a.params[i]);
                else if (IsUpper(p))
                    typed.atom.params.push_back(TypingVariableName(p, a));
                else
                    typed.atom.params.push_back(p);
            }
            ifPart.push_back(std::move(typed));
        }
    }
}

void KRULE::translate(const PlanningState& plan, Program& program) {
    const KRULE original(*this);
    const std::string t = initial ? "0" : "T$1";
    const bool actionLike = head && (plan.isAction(head->name) || StartsWith(head->name, "$exec_"));

    std::ostringstream text;
    if (head) {
        head->params.push_back(t);
        text << *head;
        if (guess)
            text << " v -" << *head;
    } else if (ifPart.empty() && (plan.settings.mode & 2) == 0) {
        text << "$abs";
    }

    for (KLITERAL& l : ifPart) {
        const bool action = plan.isAction(l.atom.name);
        if (!action && !plan.isFluent(l.atom.name))
            continue;
        if (action && !actionLike) {
            std::cerr << "Actions must not be used in the "
                      << "if-part of causation rules." << std::endl;
            StopRun(1);
        }
        if (plan.settings.languageC && head) {
            l.naf = !l.naf;
            l.atom.negative = !l.atom.negative;
        }
        l.atom.params.push_back(t);
    }
    for (KLITERAL& l : afterPart)
        if (plan.isAction(l.atom.name) || plan.isFluent(l.atom.name) ||
            StartsWith(l.atom.name, "$exec_"))
            l.atom.params.push_back("T$");

    text << " :- ";
    print_list(text, ifPart, ",");
    if (!afterPart.empty()) {
        if (!ifPart.empty())
            text << ", ";
        print_list(text, afterPart, ",");
    }
    if (!ifPart.empty() || !afterPart.empty())
        text << ", ";
    if (!afterPart.empty())
        text << "$nexttime(T$,T$1)";
    else if (actionLike)
        text << "$actiontime(" << t << ")";
    else
        text << "$time(" << t << ")";
    text << '.';

    if (!parseStringStream(text, program)) {
        std::cerr << "Error while translating rule:\n   ";
        PrintRule(std::cerr, original, plan);
        std::cerr << std::endl;
        StopRun(1);
    }
}

void processNoConc(const PlanningState& plan, Program& program) {
    std::vector<std::pair<std::string, unsigned> > declared;
    for (const KRULE& d : plan.declarations)
        if (plan.isAction(d.head->name) &&
            plan.actions.at(d.head->name) == d.head->params.size() + 1)
            declared.emplace_back(d.head->name, static_cast<unsigned>(d.head->params.size()));
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const std::string& name = declared[i].first;
        const unsigned k = declared[i].second;
        std::ostringstream text, e, o;
        e << name << '(';
        o << name << '(';
        for (unsigned n = k; n >= 1; --n) {
            e << 'X' << 2 * n << ',';
            o << 'X' << 2 * n - 1 << ',';
        }
        e << "T)";
        o << "T)";
        for (unsigned n = k; n >= 1; --n)
            text << ":- " << e.str() << ", " << o.str() << ", X" << 2 * n << "!= X" << 2 * n - 1
                 << ".\n";
        for (std::size_t j = i + 1; j < declared.size(); ++j) {
            const unsigned m = declared[j].second;
            text << ":- " << e.str() << ", " << declared[j].first << '(';
            for (unsigned v = 2 * k + m; v >= 2 * k + 1; --v)
                text << 'X' << v << ", ";
            text << "T).\n";
        }
        if (!parseStringStream(text, program))
            InternalError("processNoConc");
    }
}

void constrainNumberOfActions(const PlanningState& plan, Program& program) {
    std::ostringstream text;
    const int width = plan.maxActionArity;
    for (const KRULE& d : plan.declarations) {
        if (!plan.isAction(d.head->name) ||
            plan.actions.at(d.head->name) != d.head->params.size() + 1)
            continue;
        const int k = static_cast<int>(d.head->params.size());
        text << "$proj_action(" << d.head->name << ',';
        for (int j = 1; j <= width; ++j) {
            if (j <= k)
                text << 'X' << j << ',';
            else
                text << "0,";
        }
        text << "T) :- " << d.head->name << '(';
        for (int j = 1; j <= k; ++j)
            text << 'X' << j << ',';
        text << "T).\n";
    }
    text << ":-$actiontime(T), not " << plan.settings.minActions << " <= #count{A";
    for (int j = 1; j <= width; ++j)
        text << ",X" << j;
    text << ":$proj_action(A";
    for (int j = 1; j <= width; ++j)
        text << ",X" << j;
    text << ",T)}";
    if (plan.settings.maxActions != 0)
        text << "<= " << plan.settings.maxActions;
    text << ".\n";
    if (!parseStringStream(text, program))
        InternalError("constrainNumberOfActions");
}

const char* UnreadableActionName(const PlanningState& plan) {
    for (const auto& entry : plan.actions)
        if (IsUpper(entry.first))
            return entry.first.c_str();
    return nullptr;
}

}  // namespace velmor::planning
