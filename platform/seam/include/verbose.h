// Whether start-up was asked to tell what it chose (--verbose): a screen then tells on standard
// error what it chose of its own, once it no longer holds the terminal or window it tells it on.
#pragma once

namespace standin {

void setVerbose(bool verbose);
bool verbose();

} // namespace standin
