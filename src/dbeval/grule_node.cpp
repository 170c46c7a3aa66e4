/*
 * Fixed results for a ground-rule template: each row prints as a lone period, and the query and
 * the column list come back empty, the two output strings of the last method left untouched.
 */
#include "dbeval/grule_node.h"

#include "database/directives.h"

std::string GRuleNode::printGRule(const std::vector<std::string> &) const { return "."; }
std::string GRuleNode::getQuery(const Table &, const std::string &) const { return {}; }
std::string GRuleNode::getUnstratAttrList(const std::string &, unsigned, std::string &, std::string &) const {
    return {};
}
