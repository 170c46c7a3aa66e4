// The syntax of one SQL query statement, as the grammar builds it.
//
// How it works: while a statement is parsed the grammar builds small
// expression trees (one per select-list item, one for a WHERE condition)
// and records every query block, set operation, view and FROM item.  The
// nodes of the expression trees form the front-end's one class hierarchy:
// SSC_Node with `process`, which translates the node as a select-list item
// (SSC_RelSpec a column reference, SSC_Operator an operator, SSC_Constant a
// literal value).  Everything is owned by one SqlPool that lives for a
// file; the grammar's values are plain pointers into it, so a parse that
// stops at a syntax error releases what it built by clearing the pool.
// The statement is translated into rules when its ";" is read
// (sql_translate.h).
//
// Invariants:
//  - an empty tree (a null BinTree, or one with a null node) stands for "no
//    condition"; an operator with one operand has only a left subtree;
//  - a SqlQuery of kind Block has a block; Union, Except and Intersect have
//    left and right operands; With has views and a body; Values has values;
//    Table has a relation name.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmor {
namespace sql {

class Translator;
struct BinTree;

// Operator codes of SSC_Operator: 0 to 5 are the comparisons in the order
// =, <>, <, >, <=, >= (the scanner's codes of COMPARISON).
enum SqlOperator : int {
    kOpEqual = 0,
    kOpOr = 6,
    kOpAnd = 7,
    kOpNot = 8,
    kOpAdd = 9,
    kOpSubtract = 10,
    kOpMultiply = 11,
    kOpDivide = 12,
    kOpMinus = 13
};

class SSC_Node {
public:
    enum Kind { kScalar = 0, kOperator = 1, kConstant = 2 };
    explicit SSC_Node(Kind k) : kind(k) {}
    virtual ~SSC_Node() = default;
    // Translates the node as an item of the select list of the block that
    // `translator` is working on.
    virtual void process(Translator& translator, const BinTree& tree) const = 0;
    Kind kind;
};

// A column reference; correlation is empty when unqualified and "*" for the
// star select list.
class SSC_RelSpec : public SSC_Node {
public:
    SSC_RelSpec(std::string c, std::string a)
        : SSC_Node(kScalar), correlation(std::move(c)), attribute(std::move(a)) {}
    void process(Translator& translator, const BinTree& tree) const override;
    std::string correlation;
    std::string attribute;
};

class SSC_Operator : public SSC_Node {
public:
    explicit SSC_Operator(int c) : SSC_Node(kOperator), code(c) {}
    void process(Translator& translator, const BinTree& tree) const override;
    int code;
};

// A literal value: a number as written (digits, "." and exponent; the sign
// apart) or the text of a string without its quotes.
class SSC_Constant : public SSC_Node {
public:
    SSC_Constant(std::string t, bool s, bool n = false)
        : SSC_Node(kConstant), text(std::move(t)), isString(s), negative(n) {}
    void process(Translator& translator, const BinTree& tree) const override;
    std::string text;
    bool isString;
    bool negative;
};

struct BinTree {
    SSC_Node* node = nullptr;
    BinTree* left = nullptr;
    BinTree* right = nullptr;
};

struct SelectItem {
    BinTree* tree = nullptr;
    std::string name;  // the name after the item ([AS] IDENT), or empty
};

struct SqlQuery;

// One FROM item: a relation (with an optional correlation name), or a
// subquery (with an optional correlation name and column names).
struct FromItem {
    std::string relation;
    std::string correlation;
    std::vector<std::string> columns;
    SqlQuery* subquery = nullptr;
};

struct SelectBlock {
    bool star = false;
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    BinTree* where = nullptr;
    int line = 0;  // the line on which the block ended
};

struct ViewDefinition {
    std::string name;
    std::vector<std::string> columns;
    bool columnsGiven = false;
    SqlQuery* body = nullptr;
};

struct SqlQuery {
    enum Kind { Block, Union, Except, Intersect, Values, Table, With };
    Kind kind = Block;
    SelectBlock* block = nullptr;
    SqlQuery* left = nullptr;
    SqlQuery* right = nullptr;
    std::vector<BinTree*> values;
    std::string relation;
    std::vector<ViewDefinition> views;
    std::vector<SelectBlock*> exceptionBlocks;  // the EXISTS blocks of UNLESS and SUCH THAT
    int line = 0;
};

// Owner of everything built for one file.
class SqlPool {
public:
    template <class T, class... A>
    T* make(A&&... args) {
        auto holder = std::make_unique<Typed<T>>(std::forward<A>(args)...);
        T* object = &holder->object;
        owned_.push_back(std::move(holder));
        return object;
    }
    void clear() { owned_.clear(); }

private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class T>
    struct Typed : Holder {
        template <class... A>
        explicit Typed(A&&... args) : object(std::forward<A>(args)...) {}
        T object;
    };
    std::vector<std::unique_ptr<Holder>> owned_;
};

}  // namespace sql
}  // namespace velmor
