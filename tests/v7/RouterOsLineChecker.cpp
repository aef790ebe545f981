#include "RouterOsLineChecker.h"

#include <set>
#include <utility>

namespace quendrel::v7test {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == ';' || c == '\n' || c == '\r'; }
bool IsClosing(char c) { return c == ')' || c == ']' || c == '}'; }
bool IsWordDelimiter(char c) {
    return IsBlank(c) || IsSeparator(c) || IsClosing(c) || c == '"' || c == '(' || c == '[' ||
           c == '{' || c == '=';
}
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
bool IsCapitalHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int CapitalHexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// The console's one-letter escapes in a string: what follows the backslash,
// and the byte it stands for.
constexpr std::pair<char, char> kEscapes[] = {
    {'"', '"'},  {'\\', '\\'}, {'$', '$'},  {'?', '?'},  {'n', '\n'}, {'r', '\r'},
    {'t', '\t'}, {'_', ' '},   {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'v', '\v'},
};

std::string Hex(unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string Describe(const std::string &menu, std::string_view command) {
    return menu.empty() ? ":" + std::string(command) : "/" + menu + " " + std::string(command);
}

class Checker {
public:
    Checker(const CommandTree &tree, std::string_view text, CheckResult &result)
        : tree_(tree), text_(text), result_(result) {}

    std::string Run(const std::string &menu) { return Commands(menu, '\0'); }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Problem(std::string what) { result_.problems.push_back(std::move(what)); }

    // A backslash at the end of a physical line joins it to the next.
    bool AtLineJoin() const {
        return Peek() == '\\' && (text_.substr(pos_ + 1, 1) == "\n" || text_.substr(pos_ + 1, 2) == "\r\n");
    }

    void SkipBlanks() {
        for (;;) {
            if (IsBlank(Peek())) {
                ++pos_;
            } else if (AtLineJoin()) {
                pos_ += text_[pos_ + 1] == '\r' ? 3 : 2;
            } else {
                return;
            }
        }
    }

    void SkipBlanksAndSeparators() {
        for (SkipBlanks(); IsSeparator(Peek()); SkipBlanks()) ++pos_;
    }

    bool AtCommandEnd() const { return AtEnd() || IsSeparator(Peek()) || IsClosing(Peek()); }

    std::string_view Word() {
        const auto start = pos_;
        while (!AtEnd() && !IsWordDelimiter(Peek()) && !AtLineJoin()) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Commands up to `close` ('\0': the end of the text). Returns the menu
    // that bare menu paths moved to.
    std::string Commands(std::string menu, char close) {
        for (;;) {
            SkipBlanksAndSeparators();
            if (AtEnd()) {
                if (close != '\0') Problem(std::string("missing '") + close + "'");
                return menu;
            }
            const char c = Peek();
            if (c == close) {
                ++pos_;
                return menu;
            }
            if (IsClosing(c)) {
                Problem(std::string("unexpected '") + c + "'");
                ++pos_;
            } else if (c == '#') {
                while (!AtEnd() && Peek() != '\n') ++pos_;
            } else {
                menu = Command(menu);
            }
        }
    }

    // One command in `menu`; returns the menu it moves to (itself unless the
    // command is a bare menu path).
    std::string Command(const std::string &menu) {
        // A bare block: a menu it moves to is not taken to outlast it, so that
        // a line after it is checked only in a menu it names itself.
        if (Peek() == '{') {
            ++pos_;
            Commands(menu, '}');
            return menu;
        }
        if (Peek() == ':') {
            ++pos_;
            const std::string name(Word());
            const bool known = tree_.IsCommand("", name);
            if (!known) Problem("unknown console command ':" + name + "'");
            // A console command's blocks run where the script is.
            Arguments("", name, known, menu);
            return menu;
        }
        std::string path = menu;
        if (Peek() == '/') {
            ++pos_;
            path.clear();
        }
        for (;;) {
            SkipBlanks();
            if (AtCommandEnd()) {
                if (!tree_.IsMenu(path)) Problem("unknown menu '/" + path + "'");
                return path;
            }
            const std::string_view word = Word();
            if (word.empty() || Peek() == '=') {
                Problem("'/" + path + "' is followed by no command");
                Arguments(path, "", false, path);
                return menu;
            }
            if (tree_.IsMenu(JoinWords(path, word))) {
                path = JoinWords(path, word);
                continue;
            }
            const bool known = tree_.IsCommand(path, word);
            if (!known) Problem("'/" + path + "' has no menu or command '" + std::string(word) + "'");
            Arguments(path, word, known, path);
            return menu;
        }
    }

    // The arguments of `command` of `menu`; blocks and subcommands in them run in `context`.
    void Arguments(const std::string &menu, std::string_view command, bool known, const std::string &context) {
        const std::set<std::string> *parameters = known ? tree_.Parameters(menu, command) : nullptr;
        const bool checkNames = parameters != nullptr && command != "find" && command != "print";
        for (;;) {
            SkipBlanks();
            if (AtCommandEnd()) return;
            auto nameEnd = pos_;
            while (nameEnd < text_.size() && IsNameChar(text_[nameEnd])) ++nameEnd;
            if (nameEnd > pos_ && nameEnd < text_.size() && text_[nameEnd] == '=') {
                const std::string name(text_.substr(pos_, nameEnd - pos_));
                pos_ = nameEnd + 1;
                if (checkNames && parameters->count(name) == 0) {
                    Problem(Describe(menu, command) + " has no parameter '" + name + "'");
                }
                if (name == "do" && Peek() == '[') {
                    Problem(Describe(menu, command) +
                            ": do=[...] runs once, before the command; a body is a {...} block");
                }
            }
            Value(context);
        }
    }

    // One value: atoms glued together up to a blank or the command's end.
    void Value(const std::string &menu) {
        for (;;) {
            const char c = Peek();
            if (AtEnd() || IsBlank(c) || IsSeparator(c) || IsClosing(c) || AtLineJoin()) return;
            ++pos_;
            // Anything else is a bare character of a word, a number, an address or a $variable.
            Nested(c, menu);
        }
    }

    // Reads what an opening character `c` (just consumed) starts: a string, an
    // expression, a subexpression or a block. Returns false for any other character.
    bool Nested(char c, const std::string &menu) {
        switch (c) {
        case '"':
            String();
            return true;
        case '(':
            Expression(menu);
            return true;
        case '[':
            Commands(menu, ']');
            return true;
        case '{':
            Commands(menu, '}');
            return true;
        default:
            return false;
        }
    }

    // After "(": operands and operators up to the matching ")".
    void Expression(const std::string &menu) {
        for (;;) {
            if (AtEnd()) {
                Problem("missing ')'");
                return;
            }
            const char c = text_[pos_++];
            if (c == ')') return;
            if (c == ']' || c == '}') Problem(std::string("unexpected '") + c + "' in an expression");
            Nested(c, menu);
        }
    }

    // After the opening quote: decodes the literal up to its closing quote.
    void String() {
        std::string value;
        for (;;) {
            if (AtEnd()) {
                Problem("unterminated string \"" + value);
                result_.strings.push_back(value);
                return;
            }
            const char c = text_[pos_++];
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"') {
                result_.strings.push_back(value);
                return;
            }
            if (c == '\\') {
                Escape(value);
            } else if (c == '$') {
                Problem("unescaped '$' in a string substitutes a variable");
                value.push_back(c);
            } else if (c == '?') {
                Problem("unescaped '?' in a string brings up the console's help");
                value.push_back(c);
            } else if (byte < 0x20 || byte == 0x7F) {
                Problem("raw control byte " + Hex(byte) + " in a string");
                value.push_back(c);
            } else {
                value.push_back(c);
            }
        }
    }

    void Escape(std::string &value) {
        if (AtEnd()) {
            Problem("a string ends in a lone backslash");
            return;
        }
        const char e = text_[pos_++];
        for (const auto &[written, meant] : kEscapes) {
            if (e == written) {
                value.push_back(meant);
                return;
            }
        }
        if (IsCapitalHex(e) && IsCapitalHex(Peek())) {
            const char low = text_[pos_++];
            value.push_back(static_cast<char>(CapitalHexValue(e) * 16 + CapitalHexValue(low)));
            return;
        }
        Problem(std::string("unknown escape '\\") + e + "' in a string (hex escapes take two capital digits)");
        value.push_back(e);
    }

    const CommandTree &tree_;
    std::string_view text_;
    CheckResult &result_;
    std::size_t pos_ = 0;
};

} // namespace

CheckResult CheckConsoleText(const CommandTree &tree, std::string_view text, const std::string &menu) {
    CheckResult result;
    result.menu = Checker(tree, text, result).Run(menu);
    return result;
}

} // namespace quendrel::v7test
