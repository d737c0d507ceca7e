// The words, numbers and punctuation of a resource script, without its comments and its
// #include lines.
#pragma once

#include <string>
#include <vector>

namespace standin::rc {

enum class TokenKind { Word, Number, Comma, Begin, End, EndOfScript };

struct Token {
    TokenKind kind = TokenKind::EndOfScript;
    std::string text;
    unsigned long value = 0; // for numbers
    int line = 0;
};

// Throws ScriptError on anything the stand-in's compiler does not understand.
std::vector<Token> tokenize(const std::string& script);

} // namespace standin::rc
