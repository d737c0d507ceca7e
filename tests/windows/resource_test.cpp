// The accelerator table as the Windows resource compiler put it into demo.exe, read from the PE
// file's resource directory, and as the stand-in's resource compiler made it from the same script.
#include <gtest/gtest.h>

#include "win32/resources.h"
#include "windows/pe_resources.h"

using demo_test::PeResource;

namespace {

const unsigned kAcceleratorType = 9; // RT_ACCELERATOR
const unsigned kTableName = 100;
const unsigned kHungarian = 0x040E;
// One entry: FVIRTKEY | FNOINVERT | FALT with the last-entry mark, VK_RETURN, command 101, 0.
const std::vector<unsigned char> kTableBytes = {0x93, 0x00, 0x0D, 0x00, 0x65, 0x00, 0x00, 0x00};

std::vector<PeResource> DemoResources() {
    std::vector<PeResource> resources;
    std::string error;
    EXPECT_TRUE(demo_test::ReadPeResources(DEMO_EXE, resources, error)) << error;
    return resources;
}

} // namespace

TEST(Resources, DemoExeHoldsExactlyTheAcceleratorTable) {
    std::vector<PeResource> resources = DemoResources();
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].type, kAcceleratorType);
    EXPECT_EQ(resources[0].name, kTableName);
    EXPECT_EQ(resources[0].language, kHungarian);
    EXPECT_EQ(resources[0].bytes, kTableBytes);
}

TEST(Resources, TheStandInsTableIsTheWindowsOne) {
    std::vector<PeResource> resources = DemoResources();
    ASSERT_EQ(resources.size(), 1u);
    const standin::win32::Resource* standIn =
        standin::win32::findResource(kAcceleratorType, kTableName);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->language, resources[0].language);
    EXPECT_EQ(standIn->bytes, resources[0].bytes);
}
