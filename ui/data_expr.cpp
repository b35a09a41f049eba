// A small recursive-descent reader for binding expressions. Names are
// looked up once, when the expression is read: an alias of a data-for
// becomes the row's address (or its index as a number), any other name a
// variable of the model, and members become member indices, so that
// evaluation only walks pointers.
#include "ui/data_expr.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace ui {

// And and Or hold their whole chain of operands, so that a long flat
// chain is evaluated (and freed) without recursion; the rest have one or
// two. Nesting through parentheses and '!' is bounded by the reader.
struct ExprNode {
    enum Kind { Literal, Read, Not, And, Or, Eq, Ne, Lt, Gt, Le, Ge } kind; // what the node does
    Variant value;                                                         // Literal
    DataAddress address;                                                   // Read
    std::unique_ptr<ExprNode> a, b;                                        // operands
    std::vector<std::unique_ptr<ExprNode>> chain;                          // And, Or: every operand
};

namespace {

// Deeper nesting is refused: evaluation recurses once per level.
constexpr int MAX_NESTING = 100;

struct ExprReader {
    const std::string& text;  // the expression
    const DataScope& scope;   // names
    size_t pos = 0;           // next character
    std::string error;        // first fault
    std::vector<int>* deps;   // variables read
    int depth = 0;            // parentheses and '!' open around pos

    void space()
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            pos++;
    }
    bool take(const char* op)
    {
        space();
        size_t n = std::char_traits<char>::length(op);
        if (text.compare(pos, n, op) != 0)
            return false;
        pos += n;
        return true;
    }
    std::unique_ptr<ExprNode> fail(const std::string& what)
    {
        if (error.empty())
            error = what;
        return nullptr;
    }
    std::unique_ptr<ExprNode> binary(ExprNode::Kind kind, std::unique_ptr<ExprNode> a, std::unique_ptr<ExprNode> b)
    {
        if (!a || !b)
            return nullptr;
        auto n = std::make_unique<ExprNode>();
        n->kind = kind;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    // operand ( op operand )*, as one node when the operator occurs.
    template <typename Operand>
    std::unique_ptr<ExprNode> chain(ExprNode::Kind kind, const char* op, Operand operand)
    {
        auto first = (this->*operand)();
        if (!first || !take(op))
            return first;
        auto n = std::make_unique<ExprNode>();
        n->kind = kind;
        n->chain.push_back(std::move(first));
        do {
            auto next = (this->*operand)();
            if (!next)
                return nullptr;
            n->chain.push_back(std::move(next));
        } while (take(op));
        return n;
    }
    std::unique_ptr<ExprNode> parse_or() { return chain(ExprNode::Or, "||", &ExprReader::parse_and); }
    std::unique_ptr<ExprNode> parse_and() { return chain(ExprNode::And, "&&", &ExprReader::parse_compare); }
    // Enters one level of nesting; false (with the fault) past the bound.
    bool nest()
    {
        if (++depth <= MAX_NESTING)
            return true;
        fail("expression nested deeper than " + std::to_string(MAX_NESTING));
        return false;
    }
    std::unique_ptr<ExprNode> parse_compare()
    {
        auto left = parse_unary();
        if (!left)
            return nullptr;
        static const struct {
            const char* op;
            ExprNode::Kind kind;
        } ops[] = {{"==", ExprNode::Eq}, {"!=", ExprNode::Ne}, {"<=", ExprNode::Le},
                   {">=", ExprNode::Ge}, {"<", ExprNode::Lt},  {">", ExprNode::Gt}};
        for (const auto& o : ops)
            if (take(o.op))
                return binary(o.kind, std::move(left), parse_unary());
        return left;
    }
    std::unique_ptr<ExprNode> parse_unary()
    {
        if (take("!")) {
            if (!nest())
                return nullptr;
            auto operand = parse_unary();
            depth--;
            if (!operand)
                return nullptr;
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Not;
            n->a = std::move(operand);
            return n;
        }
        return parse_primary();
    }
    std::unique_ptr<ExprNode> parse_primary()
    {
        space();
        if (pos >= text.size())
            return fail("expression ends early");
        char c = text[pos];
        if (c == '(') {
            pos++;
            if (!nest())
                return nullptr;
            auto inner = parse_or();
            depth--;
            if (inner && !take(")"))
                return fail("')' missing");
            return inner;
        }
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Literal;
        if (c == '\'' || c == '"') {
            size_t end = text.find(c, pos + 1);
            if (end == std::string::npos)
                return fail("text without its closing quote");
            n->value = Variant(text.substr(pos + 1, end - pos - 1));
            pos = end + 1;
            return n;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && pos + 1 < text.size() &&
                                                            std::isdigit(static_cast<unsigned char>(text[pos + 1])))) {
            char* end = nullptr;
            double v = std::strtod(text.c_str() + pos, &end);
            size_t used = static_cast<size_t>(end - (text.c_str() + pos));
            // Integers beyond 2^63 stay floating: the cast would overflow.
            bool integral = text.substr(pos, used).find_first_of(".eE") == std::string::npos &&
                            std::fabs(v) < 9.2e18;
            n->value = integral ? Variant(static_cast<int64_t>(v)) : Variant(v);
            pos += used;
            return n;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = pos;
            while (pos < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_' || text[pos] == '.'))
                pos++;
            std::string name = text.substr(start, pos - start);
            if (name == "true" || name == "false") {
                n->value = Variant(name == "true");
                return n;
            }
            for (auto it = scope.aliases.rbegin(); it != scope.aliases.rend(); ++it)
                if (it->is_index && it->name == name) {
                    n->value = Variant(it->index);
                    return n;
                }
            n->kind = ExprNode::Read;
            std::string why;
            if (!data_parse_address(name, scope, n->address, why))
                return fail(why);
            deps->push_back(n->address.variable);
            return n;
        }
        return fail(std::string("unexpected '") + c + "'");
    }
};

bool compare_less(const Variant& a, const Variant& b)
{
    if (a.GetType() == Variant::Type::String && b.GetType() == Variant::Type::String)
        return a.as_string() < b.as_string();
    return a.as_number() < b.as_number();
}

Variant evaluate(const ExprNode& n, DataModel& model)
{
    switch (n.kind) {
    case ExprNode::Literal:
        return n.value;
    case ExprNode::Read:
        return data_read(model, n.address);
    case ExprNode::Not:
        return Variant(!evaluate(*n.a, model).truthy());
    case ExprNode::And:
    case ExprNode::Or: {
        // Stops at the first operand that decides.
        bool decides = n.kind == ExprNode::Or;
        for (const auto& operand : n.chain)
            if (evaluate(*operand, model).truthy() == decides)
                return Variant(decides);
        return Variant(!decides);
    }
    case ExprNode::Eq:
        return Variant(evaluate(*n.a, model) == evaluate(*n.b, model));
    case ExprNode::Ne:
        return Variant(!(evaluate(*n.a, model) == evaluate(*n.b, model)));
    case ExprNode::Lt:
        return Variant(compare_less(evaluate(*n.a, model), evaluate(*n.b, model)));
    case ExprNode::Gt:
        return Variant(compare_less(evaluate(*n.b, model), evaluate(*n.a, model)));
    case ExprNode::Le:
        return Variant(!compare_less(evaluate(*n.b, model), evaluate(*n.a, model)));
    case ExprNode::Ge:
        return Variant(!compare_less(evaluate(*n.a, model), evaluate(*n.b, model)));
    }
    return Variant();
}

} // namespace

DataExpression::DataExpression() = default;
DataExpression::~DataExpression() = default;
DataExpression::DataExpression(DataExpression&&) noexcept = default;
DataExpression& DataExpression::operator=(DataExpression&&) noexcept = default;

bool DataExpression::Parse(const std::string& text, const DataScope& scope, std::string& error)
{
    deps.clear();
    model = scope.model;
    if (!model) {
        error = "no data model here";
        return false;
    }
    ExprReader r{text, scope, 0, {}, &deps};
    root = r.parse_or();
    r.space();
    if (root && r.pos < text.size())
        root = r.fail("unexpected '" + text.substr(r.pos) + "'");
    if (!root) {
        error = r.error;
        return false;
    }
    return true;
}

Variant DataExpression::Evaluate() const
{
    return root && model ? evaluate(*root, *model) : Variant();
}

bool DataExpression::depends_on_dirty() const
{
    if (!model || !model->any_dirty)
        return false;
    for (int v : deps)
        if (model->dirty[static_cast<size_t>(v)])
            return true;
    return false;
}

bool data_parse_address(const std::string& text, const DataScope& scope, DataAddress& out, std::string& error)
{
    if (!scope.model) {
        error = "no data model here";
        return false;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    for (const std::string& p : parts)
        if (p.empty()) {
            error = "bad name '" + text + "'";
            return false;
        }
    out = DataAddress();
    bool found = false;
    for (auto it = scope.aliases.rbegin(); it != scope.aliases.rend() && !found; ++it)
        if (!it->is_index && it->name == parts[0]) {
            out = it->address;
            found = true;
        }
    if (!found) {
        out.variable = scope.model->Find(parts[0]);
        if (out.variable < 0) {
            error = "no variable '" + parts[0] + "'";
            return false;
        }
    }
    // Walk the types to turn member names into indices.
    VariableDefinition* d = scope.model->variables[static_cast<size_t>(out.variable)].definition;
    for (const auto& s : out.steps)
        d = s.kind == DataAddress::Step::Row ? d->RowDefinition() : d->members[static_cast<size_t>(s.index)].definition;
    for (size_t i = 1; i < parts.size(); i++) {
        if (d->kind == VariableDefinition::Kind::Array && parts[i] == "size" && i + 1 == parts.size()) {
            out.steps.push_back({DataAddress::Step::Size, 0});
            return true;
        }
        int m = d->kind == VariableDefinition::Kind::Struct ? d->MemberIndex(parts[i]) : -1;
        if (m < 0) {
            error = "no member '" + parts[i] + "' in '" + text + "'";
            return false;
        }
        out.steps.push_back({DataAddress::Step::Member, m});
        d = d->members[static_cast<size_t>(m)].definition;
    }
    return true;
}

bool data_resolve(DataModel& model, const DataAddress& address, void*& ptr, VariableDefinition*& definition)
{
    if (address.variable < 0 || static_cast<size_t>(address.variable) >= model.variables.size())
        return false;
    ptr = model.variables[static_cast<size_t>(address.variable)].ptr;
    definition = model.variables[static_cast<size_t>(address.variable)].definition;
    for (const auto& s : address.steps) {
        if (s.kind == DataAddress::Step::Size)
            return false;
        if (s.kind == DataAddress::Step::Row) {
            if (s.index < 0 || s.index >= definition->Size(ptr))
                return false;
            ptr = definition->Row(ptr, s.index);
            definition = definition->RowDefinition();
        } else {
            const auto& m = definition->members[static_cast<size_t>(s.index)];
            ptr = m.at(ptr);
            definition = m.definition;
        }
    }
    return true;
}

Variant data_read(DataModel& model, const DataAddress& address)
{
    DataAddress head = address;
    bool size = !head.steps.empty() && head.steps.back().kind == DataAddress::Step::Size;
    if (size)
        head.steps.pop_back();
    void* ptr = nullptr;
    VariableDefinition* d = nullptr;
    if (!data_resolve(model, head, ptr, d))
        return Variant();
    if (size)
        return Variant(d->Size(ptr));
    Variant v;
    d->Get(ptr, v);
    return v;
}

} // namespace ui
