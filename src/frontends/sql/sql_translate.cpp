/*
 * Turns the syntax trees of SQL queries into rules of the program. Between beginFile and endFile,
 * translateStatement sends each query through translateQuery, which picks a method by the query's
 * kind and names the predicate that the rules must define. A query block collects its state in a
 * BlockContext reached through block_: FROM registers correlations, the select list and WHERE
 * create and merge bindings, and integrate_rules turns the outcome into one rule. Schemas,
 * recorded arities and the name counter are shared by all blocks. An error ends the run through
 * fail, so no caller has to undo a half-built translation.
 */
#include "frontends/sql/sql_translate.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "core/end_of_run.h"
#include "core/state.h"
#include "language/build.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "language/safety.h"

namespace velmor {

using language::isSafe;

namespace sql {

namespace {

// Shared by all generated predicates: file results, set operands, FROM subqueries and projections.
// nextName adds a running number that keeps them apart.
const char* const kResultPrefix = "sql2vel__intern";

// Tells whether a string can stand as a bare symbol: a lower-case ASCII letter, then ASCII
// letters, digits or underscores. The ranges are spelled out so that the answer does not vary with
// the locale.
bool IsSymbolText(const std::string& text) {
    if (text.empty() || text[0] < 'a' || text[0] > 'z')
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

// Reads the binding as it stands now, so it belongs after the WHERE clause has been worked in; an
// earlier call would miss the variables that unify replaces by constants or by other variables.
TERM TermOf(const Binding& b) { return b.isVariable ? TERM::variable(b.variable) : b.constant; }

// Renumbers the variables of the terms densely in order of appearance.
unsigned Renumber(const std::vector<std::vector<TERM>*>& lists) {
    // Maps each old variable number to its new one across all lists, so a variable shared by head
    // and body stays shared. Indices 7, 2, 7 become 0, 1, 0, and the result is 2.
    std::map<unsigned, unsigned> dense;
    for (std::vector<TERM>* list : lists)
        for (TERM& t : *list)
            if (t.isVariable()) {
                // The size is taken before the insertion, so a new variable gets the next free
                // number; for a variable already seen, emplace changes nothing and yields its
                // earlier number.
                auto it = dense.emplace(t.index, static_cast<unsigned>(dense.size())).first;
                t.index = it->second;
            }
    return static_cast<unsigned>(dense.size());
}

// Builds one rule and appends it to the program. An empty body leaves rule.body unset, which makes
// the rule a fact. The flags in negated go by body position, and positions beyond its end count as
// positive, so callers without negation pass an empty list.
void FileRule(Program& program, const std::string& head, std::vector<TERM>& headArgs,
              const std::vector<std::pair<std::string, std::vector<TERM>>>& body,
              const std::vector<bool>& negated) {
    ATOM headAtom(head.c_str(), &headArgs, PREDICATE_NAMES::PRED_UNDEF);
    // Has to come before the head atom is moved into the rule, because the predicate's index is
    // read from the atom here.
    language::PromoteToIDB(program, headAtom.getIndex());
    RULE rule;
    rule.head = std::make_unique<DISJUNCTION>();
    rule.head->push_back(std::move(headAtom));
    if (!body.empty()) {
        rule.body = std::make_unique<CONJUNCTION>();
        for (size_t i = 0; i < body.size(); ++i) {
            ATOM atom(body[i].first.c_str(), &body[i].second, PREDICATE_NAMES::PRED_UNDEF);
            rule.body->add(TLITERAL<ATOM>(i < negated.size() && negated[i], std::move(atom)));
        }
    }
    program.rules.push_back(std::move(rule));
}

}  // namespace

// ---------------------------------------------------------------------------
// Constants

bool ConstantTerm(const std::string& text, bool isString, bool negate, TERM& result,
                  std::string& error) {
    // A symbol-like string becomes the plain symbol and others get double quotes: 'abc' gives abc,
    // 'Abc' gives "Abc". The quotes are added without any escaping, which is why a text that holds
    // one is refused first. The negate flag plays no part for strings.
    if (isString) {
        if (text.find('"') != std::string::npos) {
            error = "Error: String '" + text +
                    "' holds a double quote, which no constant of the program can hold.";
            return false;
        }
        result = IsSymbolText(text) ? TERM(text.c_str()) : TERM(("\"" + text + "\"").c_str());
        return true;
    }
    // The text carries digits alone, as the sign comes separately in negate; a decimal point or an
    // exponent therefore ends up here as an error.
    if (text.find_first_not_of("0123456789") != std::string::npos) {
        error = std::string("Error: Number ") + (negate ? "-" : "") + text +
                " is not an integer; only integer constants are supported.";
        return false;
    }
    // strtoll reports overflow through errno but does not clear it on success, so an old value
    // would make a good number look too large.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // The limit is tested before the sign is applied: 2147483647 passes and 2147483648 is refused,
    // with either sign. Negating a value within this limit cannot overflow an int.
    if (errno != 0 || value > INT_MAX) {
        error = std::string("Error: Number ") + (negate ? "-" : "") + text + " is too large.";
        return false;
    }
    result = TERM(static_cast<int>(negate ? -value : value), 0);
    return true;
}

// ---------------------------------------------------------------------------
// Bindings

Binding* Bindings::lookup(const std::string& c, const std::string& a) {
    // Searches with find rather than operator[], since integrate_rules makes a body literal of
    // every correlation present in the map, and a mere lookup must not add one.
    auto outer = find(c);
    if (outer == end())
        return nullptr;
    auto inner = outer->second.find(a);
    return inner == outer->second.end() ? nullptr : &inner->second;
}

// If the column already has a binding, emplace keeps it and that one is returned. Callers hold on
// to the pointer while further columns are inserted, so the container must keep its entries in
// place.
Binding* Bindings::insert(const std::string& c, const std::string& a, const Binding& b) {
    return &(*this)[c].emplace(a, b).first->second;
}

// ---------------------------------------------------------------------------
// Select-list items

void SSC_RelSpec::process(Translator& translator, const BinTree&) const {
    // The node kinds of a select item each call their own method of the translator, so
    // translateBlock needs no switch over them.
    translator.selectColumn(*this);
}

void SSC_Operator::process(Translator& translator, const BinTree&) const {
    translator.complexSelectList();
}

void SSC_Constant::process(Translator& translator, const BinTree&) const {
    translator.selectConstant(*this);
}

void Translator::selectColumn(const SSC_RelSpec& column) {
    // Stores a pointer, not a term: WHERE is worked in after the select list, and what it does to
    // the binding must show in the head. For SELECT a ... WHERE a = 1 the head argument ends up as
    // the constant 1.
    block_->head_arguments.push_back(resolve(column.correlation, column.attribute));
}

void Translator::selectConstant(const SSC_Constant& constant) {
    block_->head_arguments.push_back(constantBinding(constant));
}

void Translator::complexSelectList() {
    fail(4, {"In statement ending at line " + statementLine() + ":",
             "Error: Complex select lists not supported yet."});
}

// ---------------------------------------------------------------------------
// Lifecycle

std::string Translator::nextName() { return kResultPrefix + std::to_string(predicate_names_++); }

// Starts a file with no schemas and a fresh result predicate, whose name goes into interesting_
// for the output. The name counter, the recorded arities and interesting_ itself carry on from
// earlier files, because the rules of all files land in one program. The program and the status
// are held by pointer and must live until endFile.
void Translator::beginFile(Program& program, const ReadStatus& status) {
    program_ = &program;
    status_ = &status;
    sql_schemata_.clear();
    attribute_affiliations_.clear();
    querynames_.clear();
    querynames_.push_back(nextName());
    interesting_.push_back(querynames_.front());
}

// Drops what belongs to the file but leaves interesting_ alone, since the results are printed
// after reading is over.
void Translator::endFile() {
    sql_schemata_.clear();
    attribute_affiliations_.clear();
    querynames_.clear();
    program_ = nullptr;
    status_ = nullptr;
}

// Records the columns by position and enters each named one in attribute_affiliations_, the list
// by which unqualified attributes are looked up. An unnamed column keeps its place in the schema,
// so the arity stays right, but cannot be found by name.
void Translator::declareSchema(const std::string& relation,
                               const std::vector<std::string>& attributes) {
    sql_schemata_[relation] = attributes;
    for (const std::string& a : attributes) {
        if (a.empty())
            continue;
        const std::pair<std::string, std::string> entry(a, relation);
        bool known = false;
        // Each pair of attribute and relation is listed once; a repeated declaration would
        // otherwise make infer_correlation_from_attribute meet the same relation twice and call
        // the attribute ambiguous.
        for (const auto& e : attribute_affiliations_)
            known = known || e == entry;
        if (!known)
            attribute_affiliations_.push_back(entry);
    }
}

void Translator::translateStatement(SqlQuery* query) {
    if (querynames_.empty())
        beginFile(*program_, *status_);
    translateQuery(query, querynames_.back());
    // Each statement writes to a predicate of its own, and the name for the next one is prepared
    // here. The first name of the file alone is in interesting_. If the counter stands at 0 and a
    // file holds one plain query, it uses number 0, sets number 1 aside, and the next file's
    // result gets number 2.
    querynames_.push_back(nextName());
}

// Flushes standard output first, so that what was printed earlier comes before the message. The
// code is handed to StopRunDirect, and callers rely on not getting control back: many go on to use
// what they have just tested.
[[noreturn]] void Translator::fail(int code, const std::vector<std::string>& lines) const {
    std::cout.flush();
    for (const std::string& l : lines)
        std::cerr << l << '\n';
    std::cerr.flush();
    StopRunDirect(code);
}

// Gives the current line_, followed by the file name if the status has one, as in "12 of q.sql".
// Code that reports an error must therefore have set line_ to the right statement beforehand.
std::string Translator::statementLine() const {
    const char* file = status_ != nullptr ? status_->file : nullptr;
    if (file == nullptr || *file == '\0')
        return std::to_string(line_);
    return std::to_string(line_) + " of " + file;
}

// ---------------------------------------------------------------------------
// Queries

unsigned Translator::translateQuery(const SqlQuery* query, const std::string& target) {
    switch (query->kind) {
        case SqlQuery::Block:
            return translateBlock(query->block, target);
        case SqlQuery::Union:
        case SqlQuery::Except:
        case SqlQuery::Intersect:
            return translateSetOperation(query, target);
        case SqlQuery::Values:
            return translateValues(query, target);
        case SqlQuery::Table:
            return translateTable(query, target);
        case SqlQuery::With:
            translateWith(query, target);
            // translateWith returns nothing, so the arity is taken from what checkArity recorded
            // while the main query was translated.
            return arities_[target];
    }
    return 0;
}

// Lists the names by which a surrounding query can refer to the columns, without translating
// anything. A given name wins, then the attribute of a plain column; other items yield an empty
// string, so that the positions still match.
std::vector<std::string> Translator::columnNames(const SqlQuery* query) const {
    switch (query->kind) {
        case SqlQuery::Block: {
            std::vector<std::string> names;
            for (const SelectItem& item : query->block->items) {
                std::string name = item.name;
                if (name.empty() && item.tree && item.tree->node &&
                    item.tree->node->kind == SSC_Node::kScalar)
                    name = static_cast<const SSC_RelSpec*>(item.tree->node)->attribute;
                names.push_back(name);
            }
            return names;
        }
        case SqlQuery::Union:
        case SqlQuery::Except:
        case SqlQuery::Intersect:
            // A set operation takes its names from the left operand, and the right operand's names
            // are ignored.
            return columnNames(query->left);
        case SqlQuery::Values:
            return {std::string()};
        case SqlQuery::Table: {
            auto it = sql_schemata_.find(query->relation);
            return it == sql_schemata_.end() ? std::vector<std::string>() : it->second;
        }
        case SqlQuery::With:
            return columnNames(query->right);
    }
    return {};
}

void Translator::translateWith(const SqlQuery* query, const std::string& target) {
    for (const ViewDefinition& view : query->views) {
        const std::vector<std::string> columns =
            view.columnsGiven ? view.columns : columnNames(view.body);
        // Declared before its body is translated, so a FROM clause inside the body can already
        // name the view; later views and the main query find it the same way. The view's own name
        // serves as the predicate its rules define.
        declareSchema(view.name, columns);
        const unsigned arity = translateQuery(view.body, view.name);
        if (view.columnsGiven && arity != columns.size()) {
            // Translating the body may have moved line_, so it is set back to the statement for
            // the message.
            line_ = query->line;
            fail(1, {"In statement ending at line " + statementLine() + ":",
                     "Error: View " + view.name + " names " + std::to_string(columns.size()) +
                         " columns, but its query gives " + std::to_string(arity) + "."});
        }
    }
    for (const SelectBlock* block : query->exceptionBlocks)
        translateBlock(block, target);
    translateQuery(query->right, target);
}

unsigned Translator::translateSetOperation(const SqlQuery* query, const std::string& target) {
    // Both operands write to the same target, so the union is simply the rules of the two
    // together. Differing column counts are caught by checkArity when the second operand records
    // its arity.
    if (query->kind == SqlQuery::Union) {
        const unsigned arity = translateQuery(query->left, target);
        translateQuery(query->right, target);
        return arity;
    }
    // Each operand gets a predicate of its own, joined by one rule over the same variables. With
    // two columns, INTERSECT gives target(X0,X1) from left(X0,X1) and right(X0,X1); EXCEPT negates
    // the second literal. The positive left literal binds every variable in both cases.
    const std::string left = nextName(), right = nextName();
    const unsigned a = translateQuery(query->left, left);
    const unsigned b = translateQuery(query->right, right);
    line_ = query->line;
    if (a != b)
        fail(1, {"In statement ending at line " + statementLine() + ":",
                 std::string("Error: The operands of ") +
                     (query->kind == SqlQuery::Except ? "EXCEPT" : "INTERSECT") + " have " +
                     std::to_string(a) + " and " + std::to_string(b) + " columns."});
    if (a > velmor::language::kMaxVariables)
        fail(4,
             {"In statement ending at line " + statementLine() + ":",
              "Error: The query has " + std::to_string(a) + " columns, more than the " +
                  std::to_string(velmor::language::kMaxVariables) + " variables a rule can hold."});
    checkArity(target, a, query->line);
    std::vector<TERM> args;
    for (unsigned i = 0; i < a; ++i)
        args.push_back(TERM::variable(i));
    std::vector<std::pair<std::string, std::vector<TERM>>> body{{left, args}, {right, args}};
    FileRule(*program_, target, args, body, {false, query->kind == SqlQuery::Except});
    return a;
}

unsigned Translator::translateValues(const SqlQuery* query, const std::string& target) {
    // constantBinding stores its constants in the current block, so the values need a context even
    // without a query block. It has no correlations, hence a column name among the values ends in
    // an error from resolve.
    BlockContext context;
    context.line = query->line;
    BlockContext* saved = block_;
    const int savedLine = line_;
    block_ = &context;
    line_ = query->line;
    checkArity(target, 1, query->line);
    for (const BinTree* value : query->values) {
        Binding* b = scalar_in_conditions_proc(value);
        std::vector<TERM> args{TermOf(*b)};
        // One fact per value: VALUES with 1 and 2 yields target(1) and target(2).
        FileRule(*program_, target, args, {}, {});
    }
    block_ = saved;
    line_ = savedLine;
    return 1;
}

unsigned Translator::translateTable(const SqlQuery* query, const std::string& target) {
    line_ = query->line;
    auto it = sql_schemata_.find(query->relation);
    if (it == sql_schemata_.end() || it->second.empty())
        fail(1, {"At line " + statementLine() + ":",
                 "Error: Relation " + query->relation + " has no declared schema."});
    const unsigned arity = static_cast<unsigned>(it->second.size());
    if (arity > velmor::language::kMaxVariables)
        fail(4,
             {"In statement ending at line " + statementLine() + ":",
              "Error: Relation " + query->relation + " has more than the " +
                  std::to_string(velmor::language::kMaxVariables) + " columns a rule can hold."});
    checkArity(target, arity, query->line);
    std::vector<TERM> args;
    for (unsigned i = 0; i < arity; ++i)
        args.push_back(TERM::variable(i));
    // Copies the relation column by column: for three columns, target(X0,X1,X2) from
    // relation(X0,X1,X2). The schema is required because it is the source of the arity.
    FileRule(*program_, target, args, {{query->relation, args}}, {});
    return arity;
}

// ---------------------------------------------------------------------------
// Query blocks

void Translator::registerFromItem(const FromItem& item) {
    // A plain relation without an alias is registered under its own name, which newcorrelation
    // later recognises by correlation and relation being equal.
    if (item.subquery == nullptr) {
        newcorrelation(item.correlation.empty() ? item.relation : item.correlation, item.relation);
        return;
    }
    // A subquery becomes a relation with a generated name and a declared schema, so the rest of
    // the block treats it like any other. Without an alias, that name also serves as the
    // correlation, and its columns are reached by unqualified attributes.
    const std::string name = nextName();
    const bool given = !item.columns.empty();
    const std::vector<std::string> columns = given ? item.columns : columnNames(item.subquery);
    declareSchema(name, columns);
    const unsigned arity = translateQuery(item.subquery, name);
    if (given && arity != columns.size())
        fail(1, {"At line " + statementLine() + ":",
                 "Error: Correlation " + item.correlation + " names " +
                     std::to_string(columns.size()) + " columns, but its subquery gives " +
                     std::to_string(arity) + "."});
    newcorrelation(item.correlation.empty() ? name : item.correlation, name);
}

// The order matters: FROM must register the correlations before any column is resolved, WHERE must
// merge the bindings before integrate_rules reads them, and the context must outlive
// integrate_rules because head_arguments points into it. The outer block and line are put back at
// the end, so nested blocks leave their caller's state intact.
unsigned Translator::translateBlock(const SelectBlock* block, const std::string& target) {
    BlockContext context;
    context.line = block->line;
    BlockContext* saved = block_;
    const int savedLine = line_;
    for (const FromItem& item : block->from) {
        // A subquery is translated with its own context before the item is
        // registered in this one.
        block_ = &context;
        // Set anew for each item and once more after the loop, since translating a table or set
        // operation as a subquery leaves line_ at its own line.
        line_ = block->line;
        registerFromItem(item);
    }
    block_ = &context;
    line_ = block->line;
    if (block->star) {
        block_->head_arguments.push_back(resolve("*", ""));
    } else {
        for (const SelectItem& item : block->items)
            item.tree->node->process(*this, *item.tree);
    }
    conditions_proc1(block->where);
    integrate_rules(target);
    const unsigned arity = static_cast<unsigned>(context.head_arguments.size());
    block_ = saved;
    line_ = savedLine;
    return arity;
}

// Adds a correlation to the block in both directions: by its name, and by its relation, which may
// have several. A name may occur once per block; the rest of the method builds the message for a
// repeated one.
void Translator::newcorrelation(const std::string& c, const std::string& r) {
    auto known = block_->correlations.find(c);
    if (known == block_->correlations.end()) {
        block_->correlations.emplace(c, r);
        block_->correlations_reverse.emplace(r, c);
        return;
    }
    std::vector<std::string> lines{"At Selectlist on line " + statementLine() + ":",
                                   "Error: Correlation " + c + " already exists."};
    // An earlier entry whose relation equals its name was an unaliased relation. In FROM s AS r, r
    // the earlier entry maps r to s, so the message says that this unaliased relation was used as
    // a correlation before.
    const bool unaliasedBefore = known->second == c;
    if (c != r && unaliasedBefore)
        lines.push_back("       You've used this correlation as an unaliased relation before.");
    if (c == r && !unaliasedBefore)
        lines.push_back("       You've used this unaliased relation as a correlation before.");
    if (c == r && unaliasedBefore) {
        lines.push_back("       You probably have the same relation twice in your selectlist,");
        lines.push_back("       without defining aliases");
    }
    fail(8, lines);
}

// Finds the one correlation that an unqualified attribute can mean. It gathers the declared
// relations with that attribute, keeps those active in this block, and accepts the result if a
// single relation under a single correlation remains. With r(a,b) and s(a), the attribute a is
// ambiguous in FROM r, s but resolves to r in FROM r.
std::string Translator::infer_correlation_from_attribute(const std::string& a) {
    std::vector<std::string> relations;
    for (const auto& e : attribute_affiliations_)
        if (e.first == a)
            relations.push_back(e.second);
    if (relations.empty())
        fail(1, {"Error: reference to undefined attribute '" + a + "'"});
    const auto& reverse = block_->correlations_reverse;
    size_t i = 0;
    // Relations outside this block's FROM clause are skipped here, as schemas of other blocks,
    // views and subqueries stand in the same list.
    while (i < relations.size() && reverse.count(relations[i]) == 0)
        ++i;
    if (i == relations.size()) {
        std::vector<std::string> lines{
            "At line " + statementLine() + ":",
            "Error: Attribute '" + a + "' doesn't occur in any active relation"};
        // A relation of the FROM clause that no schema declares is most
        // likely the typo behind it.
        for (const auto& correlation : block_->correlations)
            if (sql_schemata_.count(correlation.second) == 0)
                lines.push_back("       Relation " + correlation.second +
                                " of the FROM clause has no declared schema.");
        fail(2, lines);
    }
    const std::string& ri = relations[i];
    auto range = reverse.equal_range(ri);
    std::string c1 = range.first->second;
    std::vector<std::string> lines;
    // True if the relation occurs under several correlations, as in FROM r x, r y. The message is
    // begun now but not reported until the search below has shown whether other relations must be
    // added to it.
    const bool marked = reverse.count(ri) > 1;
    if (marked) {
        lines = {"In statement ending at line " + statementLine() + ":",
                 "Error: Attribute '" + a + "' is ambiguous.",
                 "       There are several Correlation names for a matching relation",
                 "       You'll have to qualify the attribute.",
                 "       Relation:",
                 "         " + ri,
                 "       Correlations:"};
        for (auto it = range.first; it != range.second; ++it)
            lines.push_back("         " + it->second);
    }
    size_t j = i + 1;
    while (j < relations.size() && reverse.count(relations[j]) == 0)
        ++j;
    if (j < relations.size()) {
        if (marked) {
            lines.push_back("       There are even other relations having the same attribute:");
        } else {
            lines.insert(lines.end(), {"In statement ending at line " + statementLine() + ":",
                                       "Error: Attribute '" + a + "' is ambiguous.",
                                       "       You'd better qualifiy it.",
                                       "       Candidate relations/correlations are:"});
        }
        lines.insert(lines.end(), {"       Relation:", "         " + ri,
                                   "       Correlation(s):", "         " + c1});
        for (; j < relations.size(); ++j) {
            auto rj = reverse.equal_range(relations[j]);
            if (rj.first == rj.second)
                continue;
            lines.insert(lines.end(), {"       Relation:", "         " + relations[j],
                                       "       Correlation(s):"});
            for (auto it = rj.first; it != rj.second; ++it)
                lines.push_back("         " + it->second);
        }
        fail(marked ? 1 : 2, lines);
    }
    if (marked)
        fail(1, lines);
    return c1;
}

// Returns the binding of a column and creates it with a fresh variable at the first mention. Later
// mentions get the same binding, so they share its variable. Creating it also enters the
// correlation in current_bindings, from which integrate_rules builds the body.
Binding* Translator::resolve(const std::string& correlation, const std::string& a) {
    const std::string c = correlation.empty() ? infer_correlation_from_attribute(a) : correlation;
    auto known = block_->correlations.find(c);
    if (known == block_->correlations.end())
        fail(9, {"At line " + statementLine() + ":",
                 "Error: Correlation " + c + " doesn't exist in the current context."});
    const std::string& relation = known->second;
    auto schema = sql_schemata_.find(relation);
    if (schema == sql_schemata_.end() || schema->second.empty())
        fail(1,
             {"At line " + statementLine() + ":",
              "Error: Relation " + relation + " of correlation " + c + " has no declared schema."});
    bool declared = false;
    for (const std::string& s : schema->second)
        declared = declared || s == a;
    if (!declared)
        fail(1, {"At line " + statementLine() + ":",
                 "Error: Attribute '" + a + "' is not in the schema of correlation " + c + "."});
    if (Binding* b = block_->current_bindings.lookup(c, a))
        return b;
    Binding fresh;
    fresh.variable = block_->variable_names++;
    return block_->current_bindings.insert(c, a, fresh);
}

// Makes a new binding at each mention and keeps it outside current_bindings, so setTo does not
// touch it. The pointer goes into head_arguments or to unify, so constants must keep its elements
// in place as it grows.
Binding* Translator::constantBinding(const SSC_Constant& constant) {
    Binding b;
    b.isVariable = false;
    std::string error;
    if (!ConstantTerm(constant.text, constant.isString, constant.negative, b.constant, error))
        fail(4, {"In statement ending at line " + statementLine() + ":", error});
    block_->constants.push_back(b);
    return &block_->constants.back();
}

// ---------------------------------------------------------------------------
// Conditions

void Translator::conditions_proc1(const BinTree* tree) {
    // A query without WHERE arrives here as an empty tree and adds no condition.
    if (tree == nullptr || tree->node == nullptr)
        return;
    const int code = tree->node->kind == SSC_Node::kOperator
                         ? static_cast<const SSC_Operator*>(tree->node)->code
                         : -1;
    // Conditions joined by AND are worked in one after the other, each equality acting on the
    // bindings left by those before it.
    if (code == kOpAnd) {
        conditions_proc1(tree->left);
        conditions_proc1(tree->right);
    } else if (code == kOpEqual) {
        Binding* left = scalar_in_conditions_proc(tree->left);
        Binding* right = scalar_in_conditions_proc(tree->right);
        // This test relies on the order of the operator codes: the other comparisons must lie
        // strictly between kOpEqual and kOpOr. Nodes that are no operators have code -1 and fall
        // through to the last message.
        unify(*left, *right);
    } else if (code > kOpEqual && code < kOpOr) {
        fail(4, {"In statement ending at line " + statementLine() + ":",
                 "Error: Comparison operators other than = are not supported yet."});
    } else {
        fail(4, {"In statement ending at line " + statementLine() + ":",
                 "Error: Operators other than = and AND are not supported yet."});
    }
}

// Yields the binding for one side of an equality or for one item of VALUES, which must be a column
// or a constant; an empty tree is refused along with nested operators.
Binding* Translator::scalar_in_conditions_proc(const BinTree* tree) {
    const SSC_Node* node = tree ? tree->node : nullptr;
    if (node != nullptr && node->kind == SSC_Node::kScalar) {
        const auto* column = static_cast<const SSC_RelSpec*>(node);
        return resolve(column->correlation, column->attribute);
    }
    if (node != nullptr && node->kind == SSC_Node::kConstant)
        return constantBinding(*static_cast<const SSC_Constant*>(node));
    fail(4, {"In statement ending at line " + statementLine() + ":",
             "Error: Operators other than = and AND are not supported yet."});
}

// Replaces a variable in all bindings of the block, not just in one, so columns equated earlier
// follow along. The number is passed by value because the entry it came from is itself overwritten
// in the loop.
void Translator::setTo(unsigned variable, const Binding& b) {
    const Binding value = b;
    for (auto& correlation : block_->current_bindings)
        for (auto& entry : correlation.second)
            if (entry.second.isVariable && entry.second.variable == variable)
                entry.second = value;
}

// Makes two bindings equal. Take a with variable 0 and b with variable 1: a = b gives a variable
// 1, and b = 3 then turns both into the constant 3. Equal constants need no action; for a = 1 AND
// a = 2, a is already 1 at the second condition, and the run stops.
void Translator::unify(Binding& b1, const Binding& b2) {
    if (b1.isVariable) {
        if (b2.isVariable && b2.variable == b1.variable)
            return;
        setTo(b1.variable, b2);
    } else if (b2.isVariable) {
        setTo(b2.variable, b1);
    } else if (b1.constant != b2.constant) {
        fail(3, {"In statement ending at line " + statementLine() + ":",
                 "Error: One condition will always be false.",
                 "         The query will always be empty.", "Error: Cannot handle this yet."});
    }
}

// ---------------------------------------------------------------------------
// Rules

void Translator::checkArity(const std::string& target, unsigned arity, int line) {
    // The first rule for a predicate fixes its arity, and later ones must agree: emplace either
    // records the number or finds the earlier one. This catches UNION operands that write
    // different numbers of columns to one target.
    auto known = arities_.emplace(target, arity);
    if (known.second || known.first->second == arity)
        return;
    line_ = line;
    fail(1, {"In statement ending at line " + statementLine() + ":",
             "Error: The query blocks of one result give " + std::to_string(known.first->second) +
                 " and " + std::to_string(arity) + " columns."});
}

// Builds the block's rule: the head from the select list, and one literal for each correlation
// with a binding. For r(a,b,c), SELECT c ... WHERE a = 5 gives target(X0) from r(5,X1,X0).
void Translator::integrate_rules(const std::string& target) {
    BlockContext& b = *block_;
    std::vector<TERM> head;
    for (const Binding* arg : b.head_arguments)
        head.push_back(TermOf(*arg));
    std::vector<std::pair<std::string, std::vector<TERM>>> body;
    std::vector<std::vector<bool>> bound;  // per literal: the argument is a bound column
    for (const auto& correlation : b.current_bindings) {
        const std::string& relation = b.correlations[correlation.first];
        std::vector<TERM> args;
        std::vector<bool> isBound;
        for (const std::string& attribute : sql_schemata_[relation]) {
            auto found = correlation.second.find(attribute);
            isBound.push_back(found != correlation.second.end());
            // A column that the query does not mention still needs an argument in its position; a
            // fresh variable there constrains nothing.
            args.push_back(isBound.back() ? TermOf(found->second)
                                          : TERM::variable(b.variable_names++));
        }
        body.emplace_back(relation, std::move(args));
        bound.push_back(std::move(isBound));
    }
    // The pointers are taken once body is complete, because adding to it could move its elements.
    // project changes the literals in place, so the pointers stay good for the second renumbering.
    std::vector<std::vector<TERM>*> lists{&head};
    for (auto& literal : body)
        lists.push_back(&literal.second);
    if (Renumber(lists) > velmor::language::kMaxVariables) {
        // Too many columns for one rule: every relation with unmentioned
        // columns is read through a projection onto its mentioned ones.
        for (size_t i = 0; i < body.size(); ++i)
            project(body[i], bound[i]);
    }
    // Counted again since projections may have removed variables and left gaps in the numbering;
    // if there were none, this pass changes nothing.
    const unsigned variables = Renumber(lists);
    if (variables > velmor::language::kMaxVariables)
        fail(4, {"In statement ending at line " + statementLine() + ":",
                 "Error: The query block needs " + std::to_string(variables) +
                     " variables, more than the " +
                     std::to_string(velmor::language::kMaxVariables) + " a rule can hold."});
    checkArity(target, static_cast<unsigned>(head.size()), b.line);
    FileRule(*program_, target, head, body, {});
    if (!isSafe(program_->rules.back()))
        fail(4, {"In statement ending at line " + statementLine() + ":",
                 "Error: The query block gives an unsafe rule."});
}

// Narrows a literal to its mentioned columns through a helper rule. For r(a,b,c) with b
// unmentioned, the helper is p(X0,X2) from r(X0,X1,X2), and the block reads p with its own
// arguments for a and c. The number of variables in the block's rule falls by one for each column
// left out.
void Translator::project(std::pair<std::string, std::vector<TERM>>& literal,
                         const std::vector<bool>& bound) {
    const size_t arity = literal.second.size();
    if (std::find(bound.begin(), bound.end(), false) == bound.end())
        return;
    // The helper rule needs a variable for every column of the relation, so a relation wider than
    // the limit cannot be projected either.
    if (arity > velmor::language::kMaxVariables)
        fail(4,
             {"In statement ending at line " + statementLine() + ":",
              "Error: Relation " + literal.first + " has more than the " +
                  std::to_string(velmor::language::kMaxVariables) + " columns a rule can hold."});
    const std::string name = nextName();
    std::vector<TERM> all, kept, keptArgs;
    for (size_t i = 0; i < arity; ++i) {
        all.push_back(TERM::variable(static_cast<unsigned>(i)));
        if (!bound[i])
            continue;
        kept.push_back(all.back());
        // The helper's head has plain variables, while the block's own terms, constants among
        // them, stay in its literal; both lists grow together so that the positions match.
        keptArgs.push_back(literal.second[i]);
    }
    FileRule(*program_, name, kept, {{literal.first, all}}, {});
    literal.first = name;
    literal.second = std::move(keptArgs);
}

}  // namespace sql
}  // namespace velmor
