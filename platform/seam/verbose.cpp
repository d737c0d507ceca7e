// Start-up's --verbose, for the screens.
#include "verbose.h"

namespace standin {
namespace {

bool asked = false;

} // namespace

void setVerbose(bool verbose) {
    asked = verbose;
}

bool verbose() {
    return asked;
}

} // namespace standin
