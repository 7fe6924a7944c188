// String and accelerator resources.
#include "resources/resource_tables.h"

#include "resources/resource_ids.h"

namespace {

// Table 109: Alt+"?" and Alt+"/" open the version dialog; nothing else.
const AcceleratorTable kMainAccelerators = {
    kMainAcceleratorResource,
    {{kAcceleratorAlt, '?', kCmdVersionInfo}, {kAcceleratorAlt, '/', kCmdVersionInfo}},
};

} // namespace

std::string LoadStringResource(int id) {
    switch (id) {
    case kClassNameString:
        return "VELMOR";
    default:
        return std::string();
    }
}

const AcceleratorTable* LoadAcceleratorResource(int id) {
    return id == kMainAcceleratorResource ? &kMainAccelerators : nullptr;
}
