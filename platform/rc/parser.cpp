// Parsing LANGUAGE statements and ACCELERATORS resources. Key names are the VK_ names of the
// stand-in's windows.h, with its values; language names are the few that scripts here use.
#include "parser.h"

#include <strings.h>

#include <string>

#include <windows.h>
#include "key_names.h"
#include "script_error.h"

namespace standin::rc {

namespace {

// Turns a token list into accelerator tables by recursive descent, looking one token ahead. The
// run loop hands each statement to the language or the resource method, and a resource reads its
// entries one by one until its end token. All of them share one position in the token list and one
// current language, which later tables inherit. The first error throws ScriptError with the line
// of a token, so no partial result is returned.
struct NamedValue {
    const char* name;
    unsigned value;
};

constexpr NamedValue languageNames[] = {
    {"LANG_NEUTRAL", 0x00}, {"LANG_GERMAN", 0x07},    {"LANG_ENGLISH", 0x09},
    {"LANG_FRENCH", 0x0C},  {"LANG_HUNGARIAN", 0x0E},
};

constexpr NamedValue sublanguageNames[] = {
    {"SUBLANG_NEUTRAL", 0x00},
    {"SUBLANG_DEFAULT", 0x01},
    {"SUBLANG_SYS_DEFAULT", 0x02},
};

// Each option is a separate bit, so entry() can combine them with OR in whatever order the script
// lists them.
constexpr NamedValue optionFlags[] = {
    {"VIRTKEY", FVIRTKEY}, {"NOINVERT", FNOINVERT}, {"SHIFT", FSHIFT},
    {"CONTROL", FCONTROL}, {"ALT", FALT},
};

// Returns the entry and not its value, because 0 is a real value (LANG_NEUTRAL) and must differ
// from "not found". The comparison is case-sensitive, unlike isKeyword.
const NamedValue* lookUp(const NamedValue* table, std::size_t size, const std::string& name) {
    for (std::size_t i = 0; i < size; ++i) {
        if (name == table[i].name) {
            return &table[i];
        }
    }
    return nullptr;
}

// Takes the size from the array type, so it works on arrays only; a caller holding a plain pointer
// must pass the size itself.
template <std::size_t N>
const NamedValue* lookUp(const NamedValue (&table)[N], const std::string& name) {
    return lookUp(table, N, name);
}

// The kind is checked first so that only words can match; "accelerators" and "ACCELERATORS" are
// the same keyword.
bool isKeyword(const Token& token, const char* keyword) {
    return token.kind == TokenKind::Word && strcasecmp(token.text.c_str(), keyword) == 0;
}

class Parser {
  public:
    // Keeps a reference, so the token list must outlive the parser.
    explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

    std::vector<AcceleratorTable> run() {
        std::vector<AcceleratorTable> tables;
        while (peek().kind != TokenKind::EndOfScript) {
            if (isKeyword(peek(), "LANGUAGE")) {
                // Applies to the tables that follow, until the next such statement; tables already
                // parsed keep theirs.
                language_ = languageStatement();
            } else {
                tables.push_back(resource());
            }
        }
        return tables;
    }

  private:
    const Token& peek() const { return tokens_[at_]; }
    // Never moves past the last token, so peek() stays in range and keeps seeing the end. This
    // needs a list that is not empty and that closes with EndOfScript, which is also what ends the
    // loop in run().
    const Token& next() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }

    [[noreturn]] void fail(const Token& token, const std::string& message) const {
        throw ScriptError(token.line, message + ", found '" + token.text + "'");
    }

    // Consumes the token only if it matches; otherwise the error names the token still waiting.
    void expect(TokenKind kind, const char* what) {
        if (peek().kind != kind) {
            fail(peek(), std::string("expected ") + what);
        }
        next();
    }

    // Numbers come back without a range check, which is left to the caller.
    unsigned numberOrName(const NamedValue* table, std::size_t size, const char* what) {
        const Token& token = next();
        if (token.kind == TokenKind::Number) {
            return unsigned(token.value);
        }
        if (token.kind == TokenKind::Word) {
            if (const NamedValue* named = lookUp(table, size, token.text)) {
                return named->value;
            }
        }
        fail(token, std::string("expected ") + what);
    }

    unsigned keyCode() {
        const Token& token = next();
        if (token.kind == TokenKind::Number) {
            return unsigned(token.value);
        }
        if (token.kind == TokenKind::Word) {
            // 0 means the name is unknown, so it falls through to the error.
            if (unsigned code = virtualKeyNamed(token.text)) {
                return code;
            }
        }
        fail(token, "expected a VK_ key name");
    }

    unsigned languageStatement() {
        next(); // LANGUAGE
        unsigned primary = numberOrName(languageNames, std::size(languageNames), "a language");
        expect(TokenKind::Comma, "','");
        unsigned sub = numberOrName(sublanguageNames, std::size(sublanguageNames), "a sublanguage");
        // The primary language has 10 bits and the sublanguage 6; a larger value would spill into
        // the other field or past 16 bits. LANG_ENGLISH with SUBLANG_DEFAULT gives (1 << 10) |
        // 0x09 = 0x409.
        if (primary > 0x3FF || sub > 0x3F) {
            fail(tokens_[at_ - 1], "language out of range");
        }
        return (sub << 10) | primary;
    }

    AcceleratorTable resource() {
        const Token& name = next();
        if (name.kind != TokenKind::Number) {
            fail(name, "expected a LANGUAGE statement or an integer resource name");
        }
        if (name.value == 0 || name.value > 0xFFFF) {
            fail(name, "resource names must lie between 1 and 65535");
        }
        if (!isKeyword(peek(), "ACCELERATORS")) {
            fail(peek(), "expected ACCELERATORS (the only resource type supported)");
        }
        next();
        AcceleratorTable table;
        table.name = unsigned(name.value);
        table.language = language_;
        // A LANGUAGE line inside the resource changes this table only, since language_ is left
        // alone.
        if (isKeyword(peek(), "LANGUAGE")) {
            table.language = languageStatement();
        }
        expect(TokenKind::Begin, "BEGIN or '{'");
        // A script that stops before the end token does not loop forever: entry() fails on
        // EndOfScript, which is no key.
        while (peek().kind != TokenKind::End) {
            table.entries.push_back(entry());
        }
        next();
        // Reported at the line of the resource's name, as there is no entry to point to.
        if (table.entries.empty()) {
            throw ScriptError(name.line, "accelerator table " + name.text + " has no entries");
        }
        return table;
    }

    AcceleratorEntry entry() {
        AcceleratorEntry result;
        // Kept for the VIRTKEY check below, which can only be made after all options are read but
        // should point at the key.
        const Token& event = peek();
        result.key = std::uint16_t(keyCode());
        expect(TokenKind::Comma, "','");
        const Token& command = next();
        if (command.kind != TokenKind::Number || command.value > 0xFFFF) {
            fail(command, "expected a command number");
        }
        result.command = std::uint16_t(command.value);
        // No comma separates one entry from the next, so the first token that is not a comma ends
        // this one. "VK_F4, 100, VIRTKEY, ALT" gives command 100 and flags FVIRTKEY | FALT.
        while (peek().kind == TokenKind::Comma) {
            next();
            const Token& option = next();
            const NamedValue* flag =
                option.kind == TokenKind::Word ? lookUp(optionFlags, option.text) : nullptr;
            if (!flag) {
                fail(option, "expected VIRTKEY, ALT, CONTROL, SHIFT or NOINVERT");
            }
            result.flags |= std::uint16_t(flag->value);
        }
        // A VK_ name alone is not enough; the option must be written out.
        if (!(result.flags & FVIRTKEY)) {
            fail(event, "only VIRTKEY entries are supported");
        }
        return result;
    }

    const std::vector<Token>& tokens_;
    std::size_t at_ = 0;
    unsigned language_ = 0; // LANG_NEUTRAL, SUBLANG_NEUTRAL until a LANGUAGE statement
};

} // namespace

std::vector<AcceleratorTable> parseScript(const std::vector<Token>& tokens) {
    return Parser(tokens).run();
}

} // namespace standin::rc
