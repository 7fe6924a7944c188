/*
 * Checks that a test using Vec3 builds and runs, with 1 + 2 + 3 giving 6.
 */
#include <gtest/gtest.h>

#include "geometry/vec3.h"

TEST(Build, Links) {
    Vec3 v{1, 2, 3};
    EXPECT_EQ(v.x + v.y + v.z, 6.0);
}
