// The application's icon, given by start-up.
#include "application_icon.h"

namespace standin {
namespace {

IconView icon;

} // namespace

void setApplicationIcon(const IconView& given) {
    icon = given;
}

const IconView& applicationIcon() {
    return icon;
}

} // namespace standin
