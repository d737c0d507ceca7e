// Splitting a resource script into tokens. Braces and BEGIN/END both open and close blocks;
// of the preprocessor only #include <windows.h> is accepted, and it is ignored: the compiler
// knows the names it needs.
#include "tokenizer.h"

#include <cctype>
#include <strings.h>

#include "script_error.h"

namespace standin::rc {

namespace {

// Cuts the script into tokens in one forward pass, sharing a position and a line number between
// the methods. run() skips blanks and comments, then lets the next character choose the method
// that reads on from there; each leaves the position just after what it consumed. The line number
// rises only where newlines are skipped, so a token or an error carries the line reached so far.
// The list ends with an EndOfScript token, which the parser relies on to stop.
class Tokenizer {
  public:
    explicit Tokenizer(const std::string& script) : script_(script) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        while (skipBlanksAndComments()) {
            char c = script_[at_];
            if (c == '#') {
                // Adds no token: an accepted line vanishes, and any other throws.
                directive();
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                tokens.push_back(number());
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                tokens.push_back(word());
            } else if (c == ',' || c == '{' || c == '}') {
                TokenKind kind = c == ','   ? TokenKind::Comma
                                 : c == '{' ? TokenKind::Begin
                                            : TokenKind::End;
                // A brace gets the same kind as BEGIN or END, so the parser cannot tell them apart
                // and a block may open with one form and close with the other.
                tokens.push_back({kind, std::string(1, c), 0, line_});
                ++at_;
            } else {
                throw ScriptError(line_, std::string("unexpected character '") + c + "'");
            }
        }
        // The text is there for error messages, where the parser prints what it found.
        tokens.push_back({TokenKind::EndOfScript, "end of file", 0, line_});
        return tokens;
    }

  private:
    // Returns false at the end of the script.
    bool skipBlanksAndComments() {
        while (at_ < script_.size()) {
            char c = script_[at_];
            if (c == '\n') {
                ++line_;
                ++at_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at_;
            } else if (script_.compare(at_, 2, "//") == 0) {
                // Stops on the newline rather than after it, so that the branch above counts the
                // line.
                at_ = script_.find('\n', at_);
                at_ = at_ == std::string::npos ? script_.size() : at_;
            } else if (script_.compare(at_, 2, "/*") == 0) {
                blockComment();
            } else {
                return true;
            }
        }
        return false;
    }

    void blockComment() {
        int startLine = line_;
        std::size_t end = script_.find("*/", at_ + 2);
        if (end == std::string::npos) {
            throw ScriptError(startLine, "a /* comment is never closed");
        }
        // The position jumps over the whole comment, so its newlines have to be counted here.
        for (std::size_t i = at_; i < end; ++i) {
            line_ += script_[i] == '\n';
        }
        at_ = end + 2;
    }

    void directive() {
        std::size_t end = script_.find('\n', at_);
        end = end == std::string::npos ? script_.size() : end;
        // Takes everything up to the newline, so a comment after the #include is part of the text
        // and makes the line unsupported.
        std::string text = script_.substr(at_, end - at_);
        at_ = end;
        std::string squeezed;
        for (char c : text) {
            // Dropping all white space lets "# include <windows.h>" match, and also removes the
            // carriage return of a CRLF line.
            if (!std::isspace(static_cast<unsigned char>(c))) {
                squeezed += c;
            }
        }
        if (strcasecmp(squeezed.c_str(), "#include<windows.h>") != 0) {
            throw ScriptError(line_, "unsupported preprocessor line '" + text +
                                         "' (only #include <windows.h> is understood)");
        }
    }

    Token number() {
        std::size_t start = at_;
        int base = 10;
        if (script_.compare(at_, 2, "0x") == 0 || script_.compare(at_, 2, "0X") == 0) {
            base = 16;
            at_ += 2;
        }
        // Hex digits are collected for decimal numbers too, so that "12AB" is one malformed number
        // and not 12 followed by a word. A leading zero does not mean octal: 010 is ten.
        while (at_ < script_.size() && std::isxdigit(static_cast<unsigned char>(script_[at_]))) {
            ++at_;
        }
        // Keeps the 0x prefix, which stoul accepts in base 16, and leaves out the L and U suffixes
        // skipped next.
        std::string digits = script_.substr(start, at_ - start);
        while (at_ < script_.size() && (script_[at_] == 'L' || script_[at_] == 'l' ||
                                        script_[at_] == 'U' || script_[at_] == 'u')) {
            ++at_;
        }
        std::size_t used = 0;
        unsigned long value = 0;
        try {
            value = std::stoul(digits, &used, base);
        } catch (const std::exception&) {
            // A value too large for unsigned long lands here; 0 never equals the length of digits,
            // so the test below reports it.
            used = 0;
        }
        // For "12AB" stoul uses 2 of 4 characters. For "10px" it uses both digits, but the p that
        // follows is a word character, so that fails as well.
        if (used != digits.size() || (at_ < script_.size() && isWordCharacter(script_[at_]))) {
            throw ScriptError(line_, "malformed number '" + digits + "'");
        }
        return {TokenKind::Number, digits, value, line_};
    }

    Token word() {
        std::size_t start = at_;
        while (at_ < script_.size() && isWordCharacter(script_[at_])) {
            ++at_;
        }
        std::string text = script_.substr(start, at_ - start);
        // The keywords match in any case, while the token keeps the script's spelling for
        // messages.
        if (strcasecmp(text.c_str(), "BEGIN") == 0) {
            return {TokenKind::Begin, text, 0, line_};
        }
        if (strcasecmp(text.c_str(), "END") == 0) {
            return {TokenKind::End, text, 0, line_};
        }
        return {TokenKind::Word, text, 0, line_};
    }

    static bool isWordCharacter(char c) {
        // The cast matters because isalnum is undefined for negative values, which plain char can
        // give for bytes above 127.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    }

    // A reference, so the script must outlive the tokenizer; the tokens hold copies of their text
    // and do not depend on it.
    const std::string& script_;
    std::size_t at_ = 0;
    int line_ = 1;
};

} // namespace

std::vector<Token> tokenize(const std::string& script) {
    return Tokenizer(script).run();
}

} // namespace standin::rc
