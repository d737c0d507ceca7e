// standin_rc INPUT.rc OUTPUT.cpp: compiles the accelerator tables of a resource script into C++
// that registers them with the stand-in's window system.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "generator.h"
#include "parser.h"
#include "script_error.h"
#include "tokenizer.h"

namespace {

std::string baseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: standin_rc INPUT.rc OUTPUT.cpp\n";
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    // The streams keep no reason of their own; errno holds the system's, from the failed call.
    errno = 0;
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": error: cannot read the script"
                  << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
        return 1;
    }
    std::stringstream script;
    script << in.rdbuf();

    std::string source;
    try {
        auto tables = standin::rc::parseScript(standin::rc::tokenize(script.str()));
        source = standin::rc::generateSource(tables, baseName(input));
    } catch (const standin::rc::ScriptError& error) {
        std::cerr << input << ":" << error.line << ": error: " << error.what() << "\n";
        return 1;
    }

    errno = 0;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::cerr << output << ": error: cannot write the generated source"
                  << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
        return 1;
    }
    return 0;
}
