#include "RouterModel.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

namespace quendrel::routeros_model {

namespace {

const std::set<std::string> kMenus = {
    "ip",   "ip route",   "ip firewall",   "ip firewall address-list",
    "ipv6", "ipv6 route", "ipv6 firewall", "ipv6 firewall address-list",
    "routing", "routing table",
};
const std::set<std::string> kItemMenus = {"ip route", "ipv6 route", "ip firewall address-list",
                                          "ipv6 firewall address-list", "routing table"};
const std::set<std::string> kItemCommands = {"add", "set", "remove", "find", "get"};

bool IsRouteMenu(const std::string &menu) { return menu == "ip route" || menu == "ipv6 route"; }
bool IsListMenu(const std::string &menu) {
    return menu == "ip firewall address-list" || menu == "ipv6 firewall address-list";
}

// A runtime error: it stops the import unless an `on-error` catches it.
struct ScriptError {
    std::string message;
};

// A script that steps outside what the model knows: never caught, it fails the import.
struct ModelGap {
    std::string message;
};

struct Value;
struct Array {
    std::vector<Value> list;           // an array without keys, as `find` returns
    std::map<std::string, Value> keyed; // an array keyed by string, kept sorted by key
};

struct Value {
    enum class Kind { Nothing, Str, Num, Bool, Id, Arr };
    Kind kind = Kind::Nothing;
    std::string text; // Str, Id
    std::int64_t number = 0;
    bool truth = false;
    std::shared_ptr<Array> array;

    static Value Str(std::string s) { return {Kind::Str, std::move(s), 0, false, nullptr}; }
    static Value Num(std::int64_t n) { return {Kind::Num, {}, n, false, nullptr}; }
    static Value Bool(bool b) { return {Kind::Bool, {}, 0, b, nullptr}; }
    static Value Id(std::string id) { return {Kind::Id, std::move(id), 0, false, nullptr}; }
    static Value Arr() { return {Kind::Arr, {}, 0, false, std::make_shared<Array>()}; }

    // An array is a value: a copy does not share its elements.
    Value Copy() const {
        Value copy = *this;
        if (array) copy.array = std::make_shared<Array>(*array);
        return copy;
    }
};

std::string TypeName(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Nothing:
        return "nothing";
    case Value::Kind::Str:
        return "str";
    case Value::Kind::Num:
        return "num";
    case Value::Kind::Bool:
        return "bool";
    case Value::Kind::Id:
        return "id";
    case Value::Kind::Arr:
        return "array";
    }
    return "nothing";
}

std::string ToStr(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Nothing:
        return "";
    case Value::Kind::Str:
    case Value::Kind::Id:
        return value.text;
    case Value::Kind::Num:
        return std::to_string(value.number);
    case Value::Kind::Bool:
        return value.truth ? "true" : "false";
    case Value::Kind::Arr: {
        std::string text;
        for (const auto &element : value.array->list) text += (text.empty() ? "" : ";") + ToStr(element);
        for (const auto &[key, element] : value.array->keyed) {
            text += (text.empty() ? "" : ";") + key + "=" + ToStr(element);
        }
        return text;
    }
    }
    return "";
}

bool Equal(const Value &a, const Value &b) {
    if (a.kind != b.kind) return false; // the manual compares values of one type; see the open questions
    switch (a.kind) {
    case Value::Kind::Nothing:
        return true;
    case Value::Kind::Str:
    case Value::Kind::Id:
        return a.text == b.text;
    case Value::Kind::Num:
        return a.number == b.number;
    case Value::Kind::Bool:
        return a.truth == b.truth;
    case Value::Kind::Arr:
        throw ModelGap{"comparison of arrays"};
    }
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == ';' || c == '\n' || c == '\r'; }
bool IsClosing(char c) { return c == ')' || c == ']' || c == '}'; }
bool IsDelimiter(char c) {
    return IsBlank(c) || IsSeparator(c) || IsClosing(c) || c == '"' || c == '(' || c == '[' || c == '{' || c == '=';
}
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string Join(const std::string &path, std::string_view word) {
    return path.empty() ? std::string(word) : path + " " + std::string(word);
}

struct Argument {
    std::string name; // empty for an unnamed argument
    Value value;
    std::string word;       // a bare word as written
    std::size_t code = 0;   // a {...} block: where its body starts
    bool isCode = false;
};

class Interpreter {
public:
    Interpreter(Router &router, std::string_view text, ImportResult &result)
        : router_(router), text_(text), result_(result) {}

    void Run() {
        std::string menu;
        // Each top-level line is a scope of its own, as a line typed in the
        // terminal is: a local variable does not reach the next line.
        for (;;) {
            SkipBlanksAndSeparators();
            if (AtEnd()) return;
            if (IsClosing(Peek())) throw ModelGap{std::string("unexpected '") + Peek() + "'"};
            frames_.emplace_back();
            Command(menu);
            frames_.pop_back();
        }
    }

private:
    using Frame = std::map<std::string, Value>;

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    char At(std::size_t at) const { return at < text_.size() ? text_[at] : '\0'; }
    // A variable's name; `->` after it is the index operator, not part of it.
    std::string VariableName() {
        const auto start = pos_;
        while (IsNameChar(Peek()) && !(Peek() == '-' && At(pos_ + 1) == '>')) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }
    void SkipBlanks() {
        while (IsBlank(Peek())) ++pos_;
    }
    void SkipBlanksAndSeparators() {
        for (;;) {
            SkipBlanks();
            if (IsSeparator(Peek())) {
                ++pos_;
            } else if (Peek() == '#') {
                while (!AtEnd() && Peek() != '\n') ++pos_;
            } else {
                return;
            }
        }
    }
    bool AtCommandEnd() const { return AtEnd() || IsSeparator(Peek()) || IsClosing(Peek()); }
    std::string_view Word() {
        const auto start = pos_;
        while (!AtEnd() && !IsDelimiter(Peek())) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    void Expect(char c) {
        SkipBlanks();
        if (Peek() != c) throw ModelGap{std::string("expected '") + c + "' at byte " + std::to_string(pos_)};
        ++pos_;
    }

    // Commands up to `close`, which is consumed. Returns the last command's value.
    Value Commands(std::string menu, char close) {
        Value last;
        for (;;) {
            SkipBlanksAndSeparators();
            if (AtEnd()) throw ModelGap{std::string("missing '") + close + "'"};
            if (Peek() == close) {
                ++pos_;
                return last;
            }
            last = Command(menu);
        }
    }

    // Runs the block whose body starts at `code` in a scope of its own.
    void RunBlock(std::size_t code, const std::string &menu, Frame frame = {}) {
        const auto saved = pos_;
        pos_ = code;
        frames_.push_back(std::move(frame));
        try {
            Commands(menu, '}');
        } catch (...) {
            frames_.pop_back();
            pos_ = saved;
            throw;
        }
        frames_.pop_back();
        pos_ = saved;
    }

    // Skips a {...}, [...] or (...) whose opening character was consumed.
    void SkipBalanced(char close) {
        for (;;) {
            if (AtEnd()) throw ModelGap{std::string("missing '") + close + "'"};
            const char c = text_[pos_++];
            if (c == close) return;
            if (c == '"') {
                SkipString();
            } else if (c == '{') {
                SkipBalanced('}');
            } else if (c == '[') {
                SkipBalanced(']');
            } else if (c == '(') {
                SkipBalanced(')');
            }
        }
    }
    void SkipString() {
        while (!AtEnd() && Peek() != '"') pos_ += Peek() == '\\' ? 2 : 1;
        ++pos_;
    }

    Value Command(std::string &menu) {
        if (Peek() == '{') {
            ++pos_;
            frames_.emplace_back();
            try {
                Commands(menu, '}');
            } catch (...) {
                frames_.pop_back();
                throw;
            }
            frames_.pop_back();
            return {};
        }
        if (Peek() == ':') {
            ++pos_;
            return Console(std::string(Word()), menu);
        }
        std::string path = menu;
        if (Peek() == '/') {
            ++pos_;
            path.clear();
        }
        for (;;) {
            SkipBlanks();
            if (AtCommandEnd()) {
                if (kMenus.count(path) == 0) throw ModelGap{"unknown menu '/" + path + "'"};
                menu = path; // a bare menu path: the lines after it run there
                return {};
            }
            const std::string word(Word());
            if (kMenus.count(Join(path, word)) != 0) {
                path = Join(path, word);
                continue;
            }
            if (kItemMenus.count(path) == 0 || kItemCommands.count(word) == 0) {
                throw ModelGap{"unmodelled command '/" + path + " " + word + "'"};
            }
            return ItemCommand(path, word, Arguments(menu), menu);
        }
    }

    std::vector<Argument> Arguments(const std::string &menu) {
        std::vector<Argument> arguments;
        for (;;) {
            SkipBlanks();
            if (AtCommandEnd()) return arguments;
            Argument argument;
            auto nameEnd = pos_;
            while (nameEnd < text_.size() && IsNameChar(text_[nameEnd])) ++nameEnd;
            if (nameEnd > pos_ && nameEnd < text_.size() && text_[nameEnd] == '=') {
                argument.name = std::string(text_.substr(pos_, nameEnd - pos_));
                pos_ = nameEnd + 1;
            }
            if (Peek() == '{') {
                ++pos_;
                argument.isCode = true;
                argument.code = pos_;
                SkipBalanced('}');
            } else {
                argument.value = Atom(menu, &argument.word);
            }
            arguments.push_back(std::move(argument));
        }
    }

    // One value: a string, a variable, an expression, a command's value or a bare word.
    Value Atom(const std::string &menu, std::string *word = nullptr) {
        const char c = Peek();
        if (c == '"') {
            ++pos_;
            return Value::Str(String());
        }
        if (c == '$') {
            ++pos_;
            return Lookup(VariableName());
        }
        if (c == '(') {
            ++pos_;
            Value value = Or(menu);
            Expect(')');
            return value;
        }
        if (c == '[') {
            ++pos_;
            return Commands(menu, ']');
        }
        const std::string bare(Word());
        if (bare.empty()) throw ModelGap{"no value at byte " + std::to_string(pos_)};
        if (word != nullptr) *word = bare;
        if (AllDigits(bare)) return Value::Num(std::stoll(bare));
        if (bare == "true" || bare == "yes") return Value::Bool(true);
        if (bare == "false" || bare == "no") return Value::Bool(false);
        return Value::Str(bare);
    }

    std::string String() {
        std::string value;
        for (;;) {
            if (AtEnd()) throw ModelGap{"unterminated string"};
            const char c = text_[pos_++];
            if (c == '"') return value;
            if (c != '\\') {
                if (c == '$') throw ModelGap{"variable substitution in a string"};
                value.push_back(c);
                continue;
            }
            const char e = At(pos_++);
            switch (e) {
            case 'n': value.push_back('\n'); break;
            case 'r': value.push_back('\r'); break;
            case 't': value.push_back('\t'); break;
            case '_': value.push_back(' '); break;
            case '"': case '\\': case '$': case '?': value.push_back(e); break;
            default: {
                const auto hex = [](char h) { return h <= '9' ? h - '0' : h - 'A' + 10; };
                if (!AtEnd()) {
                    value.push_back(static_cast<char>(hex(e) * 16 + hex(text_[pos_++])));
                    break;
                }
                throw ModelGap{"unknown escape"};
            }
            }
        }
    }

    // Expressions, loosest first: or, and, comparisons, + - and the
    // concatenation `.`, then `->`. The scripts bracket wherever this order
    // would matter.
    Value Or(const std::string &menu) {
        Value left = And(menu);
        while (Keyword("or")) {
            const Value right = And(menu);
            left = Value::Bool(Truth(left) || Truth(right));
        }
        return left;
    }
    Value And(const std::string &menu) {
        Value left = Comparison(menu);
        while (Keyword("and")) {
            const Value right = Comparison(menu);
            left = Value::Bool(Truth(left) && Truth(right));
        }
        return left;
    }
    Value Comparison(const std::string &menu) {
        const Value left = Sum(menu);
        SkipBlanks();
        if (text_.substr(pos_, 2) == "!=") {
            pos_ += 2;
            return Value::Bool(!Equal(left, Sum(menu)));
        }
        if (Peek() == '=') {
            ++pos_;
            return Value::Bool(Equal(left, Sum(menu)));
        }
        return left;
    }
    Value Sum(const std::string &menu) {
        Value left = Indexed(menu);
        for (;;) {
            SkipBlanks();
            const char c = Peek();
            if (c == '.' && IsBlank(At(pos_ + 1))) {
                ++pos_;
                left = Value::Str(ToStr(left) + ToStr(Indexed(menu)));
            } else if (c == '+' || (c == '-' && text_.substr(pos_, 2) != "->")) {
                ++pos_;
                const Value right = Indexed(menu);
                if (left.kind != Value::Kind::Num || right.kind != Value::Kind::Num) throw ModelGap{"arithmetic on non-numbers"};
                left = Value::Num(c == '+' ? left.number + right.number : left.number - right.number);
            } else {
                return left;
            }
        }
    }
    Value Indexed(const std::string &menu) {
        SkipBlanks();
        Value value = Atom(menu);
        SkipBlanks();
        if (text_.substr(pos_, 2) != "->") return value;
        pos_ += 2;
        SkipBlanks();
        const std::string key = ToStr(Atom(menu));
        if (value.kind != Value::Kind::Arr) throw ModelGap{"-> on a value that is not an array"};
        ++router_.MutableWork().arrayAccesses;
        const auto found = value.array->keyed.find(key);
        return found == value.array->keyed.end() ? Value{} : found->second;
    }
    bool Keyword(std::string_view word) {
        SkipBlanks();
        if (text_.substr(pos_, word.size()) != word || !IsBlank(At(pos_ + word.size()))) return false;
        pos_ += word.size();
        return true;
    }
    static bool Truth(const Value &value) {
        if (value.kind != Value::Kind::Bool) throw ScriptError{"expected a bool, got " + TypeName(value)};
        return value.truth;
    }

    Value *Find(const std::string &name) {
        for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
            const auto found = frame->find(name);
            if (found != frame->end()) return &found->second;
        }
        return nullptr;
    }
    Value Lookup(const std::string &name) {
        Value *value = Find(name);
        if (value == nullptr) throw ModelGap{"undefined variable '" + name + "'"};
        return *value;
    }

    static const Argument *Named(const std::vector<Argument> &arguments, const std::string &name) {
        for (const auto &argument : arguments) {
            if (argument.name == name) return &argument;
        }
        return nullptr;
    }
    static std::vector<const Argument *> Unnamed(const std::vector<Argument> &arguments) {
        std::vector<const Argument *> unnamed;
        for (const auto &argument : arguments) {
            if (argument.name.empty()) unnamed.push_back(&argument);
        }
        return unnamed;
    }

    Value Console(const std::string &name, const std::string &menu) {
        SkipBlanks();
        if (name == "set" && Peek() == '(') return SetElement(menu);
        const std::vector<Argument> arguments = Arguments(menu);
        const auto unnamed = Unnamed(arguments);
        const auto first = [&]() -> const Argument & {
            if (unnamed.empty()) throw ModelGap{":" + name + " without its argument"};
            return *unnamed[0];
        };
        if (name == "local") {
            const Value value = unnamed.size() > 1 ? unnamed[1]->value.Copy() : Value{};
            frames_.back()[first().word] = value;
            return {};
        }
        if (name == "set") {
            Value *variable = Find(first().word);
            if (variable == nullptr) throw ModelGap{"undefined variable '" + first().word + "'"};
            *variable = unnamed.size() > 1 ? unnamed[1]->value.Copy() : Value{};
            return {};
        }
        if (name == "if") {
            const Argument *body = Truth(first().value) ? Named(arguments, "do") : Named(arguments, "else");
            if (body != nullptr) RunBlock(body->code, menu);
            return {};
        }
        if (name == "foreach") {
            const std::string names = first().word;
            const Argument *in = Named(arguments, "in");
            const Argument *body = Named(arguments, "do");
            if (in == nullptr || body == nullptr || in->value.kind != Value::Kind::Arr) throw ModelGap{":foreach"};
            const auto comma = names.find(',');
            const Array elements = *in->value.array;
            for (const auto &element : elements.list) {
                if (comma != std::string::npos) throw ModelGap{":foreach key,value over an array without keys"};
                RunBlock(body->code, menu, Frame{{names, element}});
            }
            for (const auto &[key, element] : elements.keyed) {
                ++router_.MutableWork().arrayAccesses;
                if (comma == std::string::npos) {
                    RunBlock(body->code, menu, Frame{{names, element}});
                } else {
                    RunBlock(body->code, menu,
                             Frame{{names.substr(0, comma), Value::Str(key)}, {names.substr(comma + 1), element}});
                }
            }
            return {};
        }
        if (name == "do") {
            if (!first().isCode) throw ModelGap{":do without a block"};
            try {
                RunBlock(first().code, menu);
            } catch (const ScriptError &) {
                const Argument *handler = Named(arguments, "on-error");
                if (handler == nullptr) throw;
                RunBlock(handler->code, menu);
            }
            return {};
        }
        if (name == "error") throw ScriptError{ToStr(first().value)};
        if (name == "put") {
            result_.output += ToStr(first().value) + "\n";
            return {};
        }
        if (name == "len") {
            const Value &value = first().value;
            if (value.kind == Value::Kind::Arr) {
                return Value::Num(static_cast<std::int64_t>(value.array->list.size() + value.array->keyed.size()));
            }
            return Value::Num(static_cast<std::int64_t>(ToStr(value).size()));
        }
        if (name == "typeof") return Value::Str(TypeName(first().value));
        if (name == "tostr") return Value::Str(ToStr(first().value));
        if (name == "toarray") {
            if (first().value.kind == Value::Kind::Str && first().value.text.empty()) return Value::Arr();
            throw ModelGap{":toarray of anything but an empty string"};
        }
        throw ModelGap{"unmodelled console command ':" + name + "'"};
    }

    // `:set ($name->KEY) VALUE`, or without VALUE, `nothing`.
    Value SetElement(const std::string &menu) {
        Expect('(');
        Expect('$');
        const std::string name = VariableName();
        SkipBlanks();
        if (text_.substr(pos_, 2) != "->") throw ModelGap{":set (...) without ->"};
        pos_ += 2;
        SkipBlanks();
        const std::string key = ToStr(Atom(menu));
        Expect(')');
        const std::vector<Argument> arguments = Arguments(menu);
        Value *array = Find(name);
        if (array == nullptr || array->kind != Value::Kind::Arr) throw ModelGap{"'" + name + "' is not an array"};
        ++router_.MutableWork().arrayAccesses;
        if (arguments.empty()) throw ModelGap{":set of an element without a value"};
        array->array->keyed[key] = arguments[0].value.Copy();
        return {};
    }

    static std::string IdOf(const Value &value) {
        if (value.kind == Value::Kind::Id) return value.text;
        throw ModelGap{"an item named by a " + TypeName(value) + ", not an id"};
    }

    Value ItemCommand(const std::string &menu, const std::string &command, const std::vector<Argument> &arguments,
                      const std::string &) {
        std::map<std::string, std::string> properties;
        for (const auto &argument : arguments) {
            if (argument.isCode) throw ModelGap{"a block as an item's property"};
            if (!argument.name.empty()) {
                properties[argument.name] = ToStr(argument.value);
            } else if (command == "add" && !argument.word.empty()) {
                properties[argument.word] = "true"; // a flag such as `fib`
            }
        }
        const auto unnamed = Unnamed(arguments);
        try {
            if (command == "add") return Value::Id(router_.AddItem(menu, properties));
            if (command == "find") {
                Value found = Value::Arr();
                for (const auto &id : router_.Find(menu, properties)) found.array->list.push_back(Value::Id(id));
                return found;
            }
            if (unnamed.empty()) throw ModelGap{command + " without an item"};
            if (command == "set") {
                router_.SetItem(menu, IdOf(unnamed[0]->value), properties);
                return {};
            }
            if (command == "remove") {
                const Value &which = unnamed[0]->value;
                if (which.kind == Value::Kind::Arr) {
                    for (const auto &id : which.array->list) router_.RemoveItem(menu, IdOf(id));
                } else {
                    router_.RemoveItem(menu, IdOf(which));
                }
                return {};
            }
            if (unnamed.size() < 2) throw ModelGap{"get without a property"};
            const Item &item = router_.GetItem(menu, IdOf(unnamed[0]->value));
            const std::string property = unnamed[1]->word;
            if (property == "disabled") return Value::Bool(item.Get(property) == "true");
            return Value::Str(item.Get(property));
        } catch (const RouterRefusal &refusal) {
            throw ScriptError{refusal.message};
        }
    }

    Router &router_;
    std::string_view text_;
    ImportResult &result_;
    std::size_t pos_ = 0;
    std::vector<Frame> frames_;
};

// How the router shows an address list's address: a single IPv4 host
// without its "/32".
std::string ShownListAddress(const std::string &menu, std::string address) {
    if (menu == "ip firewall address-list" && address.ends_with("/32")) address.resize(address.size() - 3);
    return address;
}

// What the router shows for "yes"/"no"/"true"/"false".
std::string ShownBool(const std::string &text) {
    if (text == "yes" || text == "true") return "true";
    if (text == "no" || text == "false") return "false";
    throw RouterRefusal{"invalid value for argument disabled"};
}

} // namespace

Router::Router() {
    for (const auto &menu : kItemMenus) menus_[menu];
}

std::vector<Item> &Router::MenuItems(const std::string &menu) {
    const auto found = menus_.find(menu);
    if (found == menus_.end()) throw std::invalid_argument("no menu " + menu);
    return found->second;
}

const std::vector<Item> &Router::Items(const std::string &menu) const { return menus_.at(menu); }

std::string Router::AddItem(const std::string &menu, std::map<std::string, std::string> properties) {
    std::vector<Item> &items = MenuItems(menu);
    properties["disabled"] = ShownBool(properties.count("disabled") ? properties["disabled"] : "false");
    if (IsRouteMenu(menu)) {
        if (properties["dst-address"].empty()) throw RouterRefusal{"failure: dst-address is required"};
        if (properties["routing-table"].empty()) properties["routing-table"] = "main";
        const std::string &table = properties["routing-table"];
        if (table != "main" && Find("routing table", {{"name", table}}).empty()) {
            throw RouterRefusal{"input does not match any value of routing-table"};
        }
    } else if (IsListMenu(menu)) {
        if (properties["list"].empty() || properties["address"].empty()) {
            throw RouterRefusal{"failure: list and address are required"};
        }
        properties["address"] = ShownListAddress(menu, properties["address"]);
        for (const auto &item : items) {
            if (item.Get("list") == properties["list"] && item.Get("address") == properties["address"]) {
                throw RouterRefusal{"failure: already have such entry"};
            }
        }
    } else {
        for (const auto &item : items) {
            if (item.Get("name") == properties["name"]) throw RouterRefusal{"failure: already have such name"};
        }
    }
    Item item{"*" + std::to_string(nextId_++), std::move(properties)};
    items.push_back(std::move(item));
    ++work_.adds;
    Wrote(Write::Kind::Add, menu, items.back());
    return items.back().id;
}

void Router::SetItem(const std::string &menu, const std::string &id, const std::map<std::string, std::string> &properties) {
    for (auto &item : MenuItems(menu)) {
        if (item.id != id) continue;
        Item before = item;
        for (const auto &[name, value] : properties) {
            item.properties[name] = name == "disabled" ? ShownBool(value) : value;
        }
        ++work_.sets;
        Wrote(Write::Kind::Set, menu, std::move(before));
        return;
    }
    throw RouterRefusal{"no such item"};
}

void Router::RemoveItem(const std::string &menu, const std::string &id) {
    std::vector<Item> &items = MenuItems(menu);
    for (auto item = items.begin(); item != items.end(); ++item) {
        if (item->id != id) continue;
        Item before = *item;
        items.erase(item);
        ++work_.removes;
        Wrote(Write::Kind::Remove, menu, std::move(before));
        return;
    }
    throw RouterRefusal{"no such item"};
}

std::vector<std::string> Router::Find(const std::string &menu, const std::map<std::string, std::string> &filters) {
    std::vector<std::string> ids;
    for (const auto &item : MenuItems(menu)) {
        ++work_.scanned;
        bool matches = true;
        for (const auto &[name, value] : filters) {
            const std::string wanted = name == "address" ? ShownListAddress(menu, value)
                                       : name == "disabled" ? ShownBool(value)
                                                            : value;
            const std::string held = name == "routing-table" && item.Get(name).empty() ? "main" : item.Get(name);
            if (held != wanted) matches = false;
        }
        if (matches) ids.push_back(item.id);
    }
    return ids;
}

const Item &Router::GetItem(const std::string &menu, const std::string &id) {
    ++work_.gets;
    for (const auto &item : MenuItems(menu)) {
        if (item.id == id) return item;
    }
    throw RouterRefusal{"no such item"};
}

std::string Router::Add(const std::string &menu, std::map<std::string, std::string> properties) {
    try {
        return AddItem(menu, std::move(properties));
    } catch (const RouterRefusal &refusal) {
        throw std::runtime_error(refusal.message);
    }
}

void Router::Set(const std::string &menu, const std::string &id, const std::string &property, const std::string &value) {
    SetItem(menu, id, {{property, value}});
}

void Router::Remove(const std::string &menu, const std::string &id) { RemoveItem(menu, id); }

ImportResult Router::Import(std::string_view script, const std::function<void(const Router &)> &afterEachWrite) {
    ImportResult result;
    afterEachWrite_ = afterEachWrite;
    try {
        Interpreter(*this, script, result).Run();
    } catch (const ScriptError &error) {
        result.ok = false;
        result.error = error.message;
    } catch (const ModelGap &gap) {
        result.ok = false;
        result.error = "outside the model: " + gap.message;
    }
    afterEachWrite_ = {};
    return result;
}

} // namespace quendrel::routeros_model
