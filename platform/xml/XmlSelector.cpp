/*
 * Evaluates small path expressions such as //item[@id='7']/name against a DOM tree. The text is
 * first parsed into a Path of steps, each with an axis, a node test and predicates; text outside
 * the grammar rejects the whole expression. The steps then run left to right: the nodes one step
 * found are the contexts of the next, and each context yields its own candidate list, filtered by
 * the predicates. The lists are joined and, where contexts could overlap, sorted into document
 * order without duplicates. Names are converted to UTF-8 between parsing and running, because the
 * node tests compare against that form.
 */
#include "platform/xml/XmlSelector.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "platform/WideString.h"
#include "platform/xml/XmlDocument.h"

namespace zq::xml {

namespace {

enum class Axis { Child, Descendant, Self, Parent, Attribute };
// AnyElement stands for "*", which also covers "@*": on the attribute axis it matches attributes
// instead of elements.
enum class TestKind { Name, AnyElement, Text, AnyNode, Comment };

// One test inside square brackets. The kind decides which fields count: Position reads just the
// number, the other kinds read the name or literal.
struct Condition {
    enum class Kind { Position, Attribute, Child, Text } kind = Kind::Position;
    // Counted from 0, so [0] keeps the first candidate.
    long position = 0;
    std::u16string name;
    // False for a bare [@id] or [name], which asks whether the attribute or child exists; notEqual
    // and literal then have no effect.
    bool compares = false;
    bool notEqual = false;
    // Set for an unquoted literal: =5 compares as numbers, ='5' compares as text.
    bool numeric = false;
    std::u16string literal;
};

struct Predicate {
    std::vector<Condition> all; // joined by "and"
};

struct Step {
    Axis axis = Axis::Child;
    TestKind test = TestKind::Name;
    // Filled for name tests and left empty for "*", ".", ".." and the "()" tests.
    std::u16string name;
    std::string utf8Name; // the name as the document stores it
    // Applied in written order, each to the survivors of the one before, so their order matters
    // once a position is among them.
    std::vector<Predicate> predicates;
};

// An absolute path without steps is "/", which selects the document node itself.
struct Path {
    bool absolute = false;
    std::vector<Step> steps;
};

// Recursive descent over one shared cursor. The parsing methods return false at the first mismatch
// without rewinding or clearing what they filled, so after a failure the Path must be dropped.
class Parser {
public:
    explicit Parser(std::u16string_view text) : s_(text) {}

    bool parse(Path& path)
    {
        skipBlanks();
        // Tested before the single slash, which would also match the start of "//" and leave the
        // second slash to fail as a step.
        if (peek(u"//")) {
            path.absolute = true;
            pos_ += 2;
            return steps(path, Axis::Descendant);
        }
        if (peek(u"/")) {
            path.absolute = true;
            ++pos_;
            if (atEnd())
                return true; // the document itself
            return steps(path, Axis::Child);
        }
        return steps(path, Axis::Child);
    }

private:
    // Reads steps until the text ends. The separator before a step sets its starting axis: "/"
    // means children, "//" means descendants. Success is possible only at the end of the text, so
    // leftovers such as the "|" in a|b reject the expression, and a trailing slash fails because a
    // step must follow it.
    bool steps(Path& path, Axis firstAxis)
    {
        Axis axis = firstAxis;
        while (true) {
            Step step;
            if (!this->step(step, axis))
                return false;
            path.steps.push_back(std::move(step));
            skipBlanks();
            if (atEnd())
                return true;
            if (peek(u"//")) {
                pos_ += 2;
                axis = Axis::Descendant;
            } else if (peek(u"/")) {
                ++pos_;
                axis = Axis::Child;
            } else {
                return false;
            }
        }
    }

    bool step(Step& step, Axis axis)
    {
        skipBlanks();
        step.axis = axis;
        // ".." has to be tried before ".", which is its prefix.
        if (peek(u"..")) {
            pos_ += 2;
            step.axis = axis == Axis::Child ? Axis::Parent : Axis::Parent;
            step.test = TestKind::AnyNode;
            // A parent step is accepted at the start of a relative path or after a single slash;
            // after "//" the axis is Descendant and the parse fails.
            return axis == Axis::Child && predicates(step);
        }
        if (peek(u".")) {
            ++pos_;
            // After "//" the dot keeps the descendant axis and matches nodes of any kind;
            // otherwise it is the context itself.
            step.axis = axis == Axis::Child ? Axis::Self : Axis::Descendant;
            step.test = TestKind::AnyNode;
            return predicates(step);
        }
        if (peek(u"@")) {
            ++pos_;
            if (axis != Axis::Child)
                return false;
            step.axis = Axis::Attribute;
        }
        if (peek(u"*")) {
            ++pos_;
            step.test = TestKind::AnyElement;
            return predicates(step);
        }
        std::u16string name = readName();
        if (name.empty())
            return false;
        // readName stops at "(", so a node test shows up as a name followed directly by "()". An
        // element called text, written without parentheses, therefore remains an ordinary name
        // test.
        if (step.axis != Axis::Attribute && peek(u"()")) {
            pos_ += 2;
            if (name == u"text")
                step.test = TestKind::Text;
            else if (name == u"node")
                step.test = TestKind::AnyNode;
            else if (name == u"comment")
                step.test = TestKind::Comment;
            else
                return false;
            return predicates(step);
        }
        step.test = TestKind::Name;
        step.name = std::move(name);
        return predicates(step);
    }

    // Reads zero or more bracketed groups. Conditions joined by "and" share one Predicate, while
    // [a][b] makes two; the difference shows with positions, which are recounted between groups.
    bool predicates(Step& step)
    {
        skipBlanks();
        while (peek(u"[")) {
            ++pos_;
            Predicate predicate;
            do {
                Condition condition;
                if (!this->condition(condition))
                    return false;
                predicate.all.push_back(std::move(condition));
                skipBlanks();
            } while (keyword(u"and"));
            if (!peek(u"]"))
                return false;
            ++pos_;
            step.predicates.push_back(std::move(predicate));
            skipBlanks();
        }
        return true;
    }

    bool condition(Condition& c)
    {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9') {
            c.kind = Condition::Kind::Position;
            long value = 0;
            while (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9') {
                value = value * 10 + (s_[pos_++] - u'0');
                // Checked after each digit, so value is at most 134217727 before the next round;
                // 134217727 * 10 + 9 = 1342177279 still fits a 32-bit long.
                if (value > 0x7FFFFFF)
                    return false;
            }
            c.position = value;
            return true;
        }
        if (peek(u"@")) {
            ++pos_;
            c.kind = Condition::Kind::Attribute;
            c.name = readName();
            if (c.name.empty())
                return false;
        } else if (peek(u"text()")) {
            pos_ += 6;
            c.kind = Condition::Kind::Text;
        } else {
            c.kind = Condition::Kind::Child;
            c.name = readName();
            if (c.name.empty())
                return false;
        }
        skipBlanks();
        if (peek(u"!=")) {
            pos_ += 2;
            c.notEqual = true;
        } else if (peek(u"=")) {
            ++pos_;
        } else {
            // Without an operator an attribute or child is tested for existence, but text() must
            // be compared with something, so a bare [text()] is rejected.
            return c.kind != Condition::Kind::Text;
        }
        c.compares = true;
        return literal(c);
    }

    bool literal(Condition& c)
    {
        skipBlanks();
        if (atEnd())
            return false;
        char16_t quote = s_[pos_];
        if (quote == u'\'' || quote == u'"') {
            // The literal runs to the next quote of the same kind. There is no escape, so a value
            // holding one kind of quote has to be wrapped in the other.
            std::size_t close = s_.find(quote, pos_ + 1);
            if (close == std::u16string_view::npos)
                return false;
            c.literal = std::u16string(s_.substr(pos_ + 1, close - pos_ - 1));
            pos_ = close + 1;
            return true;
        }
        std::size_t start = pos_;
        if (s_[pos_] == u'-')
            ++pos_;
        while (pos_ < s_.size() && ((s_[pos_] >= u'0' && s_[pos_] <= u'9') || s_[pos_] == u'.'))
            ++pos_;
        if (pos_ == start)
            return false;
        c.literal = std::u16string(s_.substr(start, pos_ - start));
        c.numeric = true;
        return true;
    }

    std::u16string readName()
    {
        std::size_t start = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_]))
            ++pos_;
        return std::u16string(s_.substr(start, pos_ - start));
    }

    // Names are defined by what ends them. Colon, dot and hyphen are not in the list, so p:item or
    // a.b reads as one name, and a prefix is compared as written.
    static bool isNameChar(char16_t c)
    {
        switch (c) {
        case u'/':
        case u'[':
        case u']':
        case u'@':
        case u'=':
        case u'!':
        case u'\'':
        case u'"':
        case u'(':
        case u')':
        case u' ':
        case u'\t':
        case u'\r':
        case u'\n':
        case u'*':
        case u'|':
        case u'<':
        case u'>': return false;
        default: return true;
        }
    }

    bool keyword(std::u16string_view word)
    {
        skipBlanks();
        if (!peek(word))
            return false;
        // The word must not run on into a longer name: "and @b" continues the predicate, "android"
        // does not. On a mismatch just the blanks are consumed.
        std::size_t after = pos_ + word.size();
        if (after < s_.size() && isNameChar(s_[after]))
            return false;
        pos_ = after;
        return true;
    }

    // The cursor never passes the end of the text, which substr needs in order not to throw; at
    // the end it gives an empty view that matches no token.
    bool peek(std::u16string_view token) const { return s_.substr(pos_, token.size()) == token; }
    bool atEnd() const { return pos_ >= s_.size(); }
    void skipBlanks()
    {
        while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\t' || s_[pos_] == u'\r' || s_[pos_] == u'\n'))
            ++pos_;
    }

    // A view, so the expression text must outlive the parser; the names and literals put into the
    // Path are copies.
    std::u16string_view s_;
    std::size_t pos_ = 0;
};

// Tests kind and name, not predicates. For name tests step.utf8Name must already be filled, which
// TrySelect does after parsing; the parser leaves it empty.
bool Matches(const XmlNode& node, const Step& step)
{
    XmlNodeType type = node.nodeType();
    switch (step.test) {
    case TestKind::AnyNode: return true;
    // CDATA sections count as text, so text() finds both kinds.
    case TestKind::Text: return type == XmlNodeType::Text || type == XmlNodeType::CData;
    case TestKind::Comment: return type == XmlNodeType::Comment;
    case TestKind::AnyElement:
        return step.axis == Axis::Attribute ? type == XmlNodeType::Attribute : type == XmlNodeType::Element;
    case TestKind::Name:
        if (step.axis == Axis::Attribute)
            return type == XmlNodeType::Attribute && node.hasName(step.utf8Name);
        return type == XmlNodeType::Element && node.hasName(step.utf8Name);
    }
    return false;
}

bool ValueEquals(const std::u16string& value, const Condition& c)
{
    if (!c.numeric)
        return value == c.literal;
    std::string a = WideToUtf8(value);
    std::string b = WideToUtf8(c.literal);
    char* end = nullptr;
    double av = std::strtod(a.c_str(), &end);
    // The whole value must be a number: "1.50" equals 1.5, but "12px" stops at "p" and equals no
    // number, and neither does an empty value.
    if (a.empty() || end == a.c_str() || *end != '\0')
        return false;
    return av == std::strtod(b.c_str(), nullptr);
}

bool Compare(const std::optional<std::u16string>& value, const Condition& c)
{
    // A missing value fails "!=" as well as "=": [@n!='5'] drops a node without n. A value that is
    // present but not numeric does pass [@n!=5].
    if (!value)
        return false;
    if (!c.compares)
        return true;
    return ValueEquals(*value, c) != c.notEqual;
}

bool Holds(const XmlNode& node, const Condition& c)
{
    switch (c.kind) {
    case Condition::Kind::Attribute: return Compare(node.getAttribute(c.name), c);
    case Condition::Kind::Text: return Compare(node.text(), c);
    case Condition::Kind::Child:
        // One fitting child is enough, also for "!=": with children a=1 and a=2, [a!='1'] holds
        // because of the second.
        for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
            if (child.isElement() && child.nodeName() == c.name && Compare(child.text(), c))
                return true;
        }
        return false;
    // Positions depend on the index in the candidate list, which is not known here;
    // ApplyPredicates decides them before calling this.
    case Condition::Kind::Position: return false;
    }
    return false;
}

std::vector<XmlNode> ApplyPredicates(std::vector<XmlNode> nodes, const Step& step)
{
    for (const Predicate& predicate : step.predicates) {
        std::vector<XmlNode> kept;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            bool ok = true;
            for (const Condition& c : predicate.all) {
                // The index counts within the list this predicate received. item[@on][0] keeps the
                // first item that has the attribute, while item[0][@on] keeps the first item only
                // if it has it.
                ok = c.kind == Condition::Kind::Position ? static_cast<long>(i) == c.position : Holds(nodes[i], c);
                if (!ok)
                    break;
            }
            if (ok)
                kept.push_back(nodes[i]);
        }
        nodes = std::move(kept);
    }
    return nodes;
}

// Below an element every node is visible (detached nodes hang under the
// document node only), so the walk follows the tree itself; "//" queries visit
// the whole document and the wrapper's sibling checks dominated them.
void CollectElementDescendants(XmlDocument* doc, pugi::xml_node parent, const Step& step, std::vector<XmlNode>& out)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        XmlNode node(doc, child.internal_object());
        // Adding a node before going into it gives document order, which callers rely on when they
        // skip sorting.
        if (Matches(node, step))
            out.push_back(node);
        if (child.type() == pugi::node_element)
            CollectElementDescendants(doc, child, step, out);
    }
}

void CollectDescendants(const XmlNode& node, const Step& step, std::vector<XmlNode>& out)
{
    // The direct walk is for elements only. The document node also holds detached nodes, so its
    // children go through the wrapper, and an attribute handle carries its owner element in raw(),
    // whose subtree must not be walked.
    if (node.isElement()) {
        CollectElementDescendants(node.ownerDocument(), pugi::xml_node(node.raw()), step, out);
        return;
    }
    for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
        if (Matches(child, step))
            out.push_back(child);
        if (child.isElement())
            CollectDescendants(child, step, out);
    }
}

// Gathers one context's nodes for a step and filters them. As this runs per context, positions
// restart each time: b/a[0] gives the first a of each b.
std::vector<XmlNode> Candidates(const XmlNode& context, const Step& step)
{
    std::vector<XmlNode> out;
    switch (step.axis) {
    // Self and Parent skip Matches because the parser pairs these axes only with the any-node
    // test.
    case Axis::Self: out.push_back(context); break;
    case Axis::Parent:
        if (XmlNode parent = context.parentNode())
            out.push_back(parent);
        break;
    case Axis::Child:
        for (XmlNode child = context.firstChild(); child; child = child.nextSibling()) {
            if (Matches(child, step))
                out.push_back(child);
        }
        break;
    case Axis::Descendant:
        if (step.test == TestKind::AnyNode && step.name.empty() && step.predicates.empty()) {
            // ".//" keeps the context itself as well.
            out.push_back(context);
        }
        CollectDescendants(context, step, out);
        break;
    case Axis::Attribute: {
        XmlNamedNodeMap attrs = context.attributes();
        for (long i = 0; i < attrs.length(); ++i) {
            XmlNode attr = attrs.item(i);
            if (Matches(attr, step))
                out.push_back(attr);
        }
        break;
    }
    }
    return ApplyPredicates(std::move(out), step);
}

// Both pointers are needed: an attribute handle shares its node pointer with the owning element,
// so the node alone would confuse the two.
struct NodeKey {
    const void* node;
    const void* attr;
    bool operator==(const NodeKey& o) const { return node == o.node && attr == o.attr; }
};
struct NodeKeyHash {
    std::size_t operator()(const NodeKey& k) const
    {
        return std::hash<const void*>()(k.node) * 31 + std::hash<const void*>()(k.attr);
    }
};

void NumberNodes(const XmlNode& node, std::unordered_map<NodeKey, std::size_t, NodeKeyHash>& order)
{
    // The map's size before insertion is the next rank. An element with two attributes and one
    // child gets 0, its attributes 1 and 2, the child 3.
    order.emplace(NodeKey{node.raw(), node.rawAttribute()}, order.size());
    XmlNamedNodeMap attrs = node.attributes();
    for (long i = 0; i < attrs.length(); ++i) {
        XmlNode attr = attrs.item(i);
        order.emplace(NodeKey{attr.raw(), attr.rawAttribute()}, order.size());
    }
    for (XmlNode child = node.firstChild(); child; child = child.nextSibling())
        NumberNodes(child, order);
}

// Several context nodes can reach one node twice or out of order.
std::vector<XmlNode> InDocumentOrder(std::vector<XmlNode> nodes)
{
    if (nodes.size() < 2)
        return nodes;
    // Climbs from the first node to the top of its tree, so that the numbering covers the tree
    // around it.
    XmlNode top = nodes.front();
    while (XmlNode parent = top.parentNode())
        top = parent;
    std::unordered_map<NodeKey, std::size_t, NodeKeyHash> order;
    NumberNodes(top, order);
    auto rank = [&](const XmlNode& n) {
        auto it = order.find(NodeKey{n.raw(), n.rawAttribute()});
        // A node the numbering did not reach ranks after the numbered ones, and the stable sort
        // keeps such nodes in their given order.
        return it == order.end() ? order.size() : it->second;
    };
    std::stable_sort(nodes.begin(), nodes.end(), [&](const XmlNode& a, const XmlNode& b) { return rank(a) < rank(b); });
    // unique removes just adjacent repeats, so it depends on the sort having brought handles of
    // the same rank together.
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

// Children and attributes of contexts that are in document order, and none
// of which lies inside another, come out in document order already; only
// nested contexts (or attribute contexts) need the whole document ranked.
bool NeedsOrdering(const std::vector<XmlNode>& contexts, const Step& step)
{
    if (contexts.size() < 2)
        return false;
    // Other axes can repeat nodes: two siblings share one parent, and nested contexts share
    // descendants.
    if (step.axis != Axis::Child && step.axis != Axis::Attribute)
        return true;
    std::unordered_set<const void*> members;
    members.reserve(contexts.size());
    for (const XmlNode& node : contexts) {
        // An attribute's raw() is its owner element, so the ancestor test below would judge the
        // wrong node.
        if (node.rawAttribute())
            return true;
        members.insert(node.raw());
    }
    // Nesting breaks plain joining: if a1 holds a2 and then b1, and a2 holds b2, the step b yields
    // b1, b2, while document order is b2, b1.
    for (const XmlNode& node : contexts) {
        for (XmlNode parent = node.parentNode(); parent; parent = parent.parentNode()) {
            if (members.count(parent.raw()))
                return true;
        }
    }
    return false;
}

} // namespace

// Returns false for a null context or an expression that does not parse; true with an empty result
// means a valid expression that matched nothing. The result is cleared first, so a failure never
// leaves old nodes in it.
bool XmlSelector::TrySelect(const XmlNode& context, std::u16string_view expression, XmlNodeList& result)
{
    result = XmlNodeList();
    Path path;
    if (!context || expression.empty() || !Parser(expression).parse(path))
        return false;
    // Done once per step, so that name tests over many nodes need no conversion of their own.
    for (Step& step : path.steps)
        step.utf8Name = WideToUtf8(step.name);
    std::vector<XmlNode> current{path.absolute ? context.ownerDocument()->documentNode() : context};
    for (const Step& step : path.steps) {
        std::vector<XmlNode> next;
        for (const XmlNode& node : current) {
            std::vector<XmlNode> found = Candidates(node, step);
            next.insert(next.end(), found.begin(), found.end());
        }
        // Keeps current in document order and free of repeats, which NeedsOrdering assumes of the
        // contexts when it lets the next step skip the sort.
        current = NeedsOrdering(current, step) ? InDocumentOrder(std::move(next)) : std::move(next);
    }
    result = XmlNodeList(std::move(current));
    return true;
}

// Drops the success flag: a bad expression and one without matches both give an empty list.
// Callers that must tell them apart need TrySelect.
XmlNodeList XmlSelector::Select(const XmlNode& context, std::u16string_view expression)
{
    XmlNodeList result;
    TrySelect(context, expression, result);
    return result;
}

} // namespace zq::xml
