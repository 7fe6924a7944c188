// Named shared blocks: sharing within and across processes, the lifetime of
// the name, blocks left by a dead holder, size and name refusals, permissions.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/shared_memory.h"

namespace {

constexpr size_t kBlockSize = 4096;

// Names are visible to the whole system: the process ID keeps parallel runs apart, and the counter
// keeps the tests of one run apart.
std::string UniqueName() {
    static int counter = 0;
    return "velmor_shm_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// Opens the name directly and without O_CREAT, so that asking neither creates the block nor counts
// as a holder. Any failure to open gives false, not just a missing name.
bool NameExists(const std::string& name) {
    int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

class SharedMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override { name = UniqueName(); }
    // Cleans up after a test that failed halfway. After a passing test the name is already gone
    // and the error is ignored.
    void TearDown() override { shm_unlink(("/" + name).c_str()); }
    std::string name;
};

TEST_F(SharedMemoryTest, TwoOpensInOneProcessShareAndTheLastCloseRemovesTheName) {
    SharedBlock a, b;
    std::string error;
    ASSERT_EQ(OpenSharedBlock(name, kBlockSize, a, &error), 1) << error;
    ASSERT_EQ(OpenSharedBlock(name, kBlockSize, b, &error), 1) << error;
    EXPECT_EQ(a.name, "/" + name);
    // The two opens give separate mappings of the same memory, so the writes below must cross from
    // one address range to the other, up to the last byte.
    EXPECT_NE(a.data, b.data);

    static_cast<unsigned char*>(a.data)[10] = 0x5A;
    static_cast<unsigned char*>(b.data)[kBlockSize - 1] = 0xA5;
    EXPECT_EQ(static_cast<unsigned char*>(b.data)[10], 0x5A);
    EXPECT_EQ(static_cast<unsigned char*>(a.data)[kBlockSize - 1], 0xA5);

    // The name lasts while one holder is left, with its contents.
    CloseSharedBlock(a);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.fd, -1);
    EXPECT_TRUE(NameExists(name));
    // A later opener joins the living block through b's hold and finds 0x5A; the contents are not
    // zeroed again.
    SharedBlock c;
    ASSERT_EQ(OpenSharedBlock(name, kBlockSize, c, &error), 1) << error;
    EXPECT_EQ(static_cast<unsigned char*>(c.data)[10], 0x5A);
    CloseSharedBlock(c);
    EXPECT_TRUE(NameExists(name));

    CloseSharedBlock(b);
    EXPECT_FALSE(NameExists(name));
}

TEST_F(SharedMemoryTest, TwoProcessesSeeEachOthersWrites) {
    SharedBlock block;
    std::string error;
    ASSERT_EQ(OpenSharedBlock(name, kBlockSize, block, &error), 1) << error;
    // The compiler cannot see the child's write, so volatile makes it read bytes[1] from memory
    // after the wait.
    auto* bytes = static_cast<volatile unsigned char*>(block.data);
    bytes[0] = 0x11;

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child inherits the parent's mapping through fork, but opens the block again by name
        // to test that path.
        SharedBlock own;
        // Failed expectations in the child would not reach the parent, so the exit code carries
        // the result: 2 when the open failed, 3 when the parent's 0x11 was not seen.
        int code = 0;
        if (OpenSharedBlock(name, kBlockSize, own, nullptr) != 1) {
            code = 2;
        } else {
            auto* seen = static_cast<volatile unsigned char*>(own.data);
            if (seen[0] != 0x11) code = 3;
            seen[1] = 0x22;
            CloseSharedBlock(own);
        }
        // _exit leaves without running destructors or exit handlers, which belong to the parent's
        // copy of the test run.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(bytes[1], 0x22);
    // The child's close left the block to us.
    EXPECT_TRUE(NameExists(name));
    CloseSharedBlock(block);
    EXPECT_FALSE(NameExists(name));
}

TEST_F(SharedMemoryTest, BlockOfADeadHolderComesBackZeroedAndPrivateAtAnySize) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SharedBlock own;
        if (OpenSharedBlock(name, kBlockSize, own, nullptr) != 1) _exit(2);
        // Filling every byte with a value other than zero makes any left-over content show in the
        // count below.
        std::memset(own.data, 0xAB, kBlockSize);
        // On a block with a living holder this mode would lead to a refusal; here it must not
        // stand in the way of the next open.
        if (fchmod(own.fd, 0666) != 0) _exit(3);
        _exit(0); // dies holding it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(NameExists(name));

    // Larger than the left-over block: no holder is alive, so it is not refused.
    SharedBlock block;
    std::string error;
    // The dead child's block has 4096 bytes and 8192 are asked for. With a living holder that
    // would be too small, so success shows that the old block was not simply joined.
    ASSERT_EQ(OpenSharedBlock(name, 2 * kBlockSize, block, &error), 1) << error;
    const auto* bytes = static_cast<const unsigned char*>(block.data);
    size_t nonZero = 0;
    for (size_t i = 0; i < 2 * kBlockSize; ++i)
        nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    CloseSharedBlock(block);
    EXPECT_FALSE(NameExists(name));
}

TEST_F(SharedMemoryTest, ExistingBlockSmallerThanAskedIsRefusedLargerIsShared) {
    SharedBlock small, large, smaller;
    std::string error;
    ASSERT_EQ(OpenSharedBlock(name, kBlockSize, small, &error), 1) << error;
    static_cast<unsigned char*>(small.data)[7] = 0x77;

    // 4097 bytes do not fit the 4096 that exist. The message must contain the name, and the output
    // block must stay empty so that the caller has nothing to close.
    EXPECT_EQ(OpenSharedBlock(name, kBlockSize + 1, large, &error), kSharedBlockTooSmall);
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_EQ(large.data, nullptr);
    EXPECT_EQ(large.fd, -1);

    error.clear();
    // 2048 bytes fit, so the block is shared, and size reports what was asked for and not the 4096
    // that exist.
    ASSERT_EQ(OpenSharedBlock(name, kBlockSize / 2, smaller, &error), 1) << error;
    EXPECT_EQ(smaller.size, kBlockSize / 2);
    EXPECT_EQ(static_cast<unsigned char*>(smaller.data)[7], 0x77);

    // The refused open did not disturb the holders.
    CloseSharedBlock(smaller);
    EXPECT_TRUE(NameExists(name));
    EXPECT_EQ(static_cast<unsigned char*>(small.data)[7], 0x77);
    CloseSharedBlock(small);
    EXPECT_FALSE(NameExists(name));
}

TEST_F(SharedMemoryTest, CreatedWithOwnerOnlyAccessAndLooseBlocksRefused) {
    const mode_t oldMask = umask(0); // the mode must not depend on the caller's mask
    SharedBlock block;
    std::string error;
    ASSERT_EQ(OpenSharedBlock(name, kBlockSize, block, &error), 1) << error;
    umask(oldMask);
    struct stat st;
    ASSERT_EQ(fstat(block.fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, off_t(kBlockSize));

    // A live block that someone opened up to others is not joined.
    ASSERT_EQ(fchmod(block.fd, 0644), 0);
    SharedBlock other;
    // Mode 0644 lets group and others read, which is enough for a refusal. The first holder can
    // still close the block and so remove its name.
    EXPECT_EQ(OpenSharedBlock(name, kBlockSize, other, &error), kSharedBlockNotPrivate);
    EXPECT_EQ(other.data, nullptr);
    CloseSharedBlock(block);
    EXPECT_FALSE(NameExists(name));
}

// The name is a std::string because one case has a NUL inside, where a C string would end.
struct NameCase {
    const char* label;
    std::string name;
    int safe;
};

TEST(SharedMemoryNames, UnsafeNamesAreRefusedWithAMessage) {
    // Accepted names really are created, so the process ID keeps parallel runs apart. The longest
    // case subtracts the suffix length to land exactly on the limit.
    std::string suffix = "_";
    suffix += std::to_string(getpid());
    const NameCase cases[] = {
        {"plain", "VELMORNAME" + suffix, 1},
        {"all allowed kinds", "a-b.c_D9" + suffix, 1},
        {"longest", std::string(kMaxSharedBlockNameLength - suffix.size(), 'n') + suffix, 1},
        {"empty", "", 0},
        {"too long", std::string(kMaxSharedBlockNameLength + 1, 'n'), 0},
        {"slash inside", "a/b" + suffix, 0},
        {"leading slash", "/x" + suffix, 0},
        {"parent", "..", 0},
        {"leading dot", ".hidden" + suffix, 0},
        {"space", "a b" + suffix, 0},
        {"shell character", "a;b" + suffix, 0},
        {"newline", "a\nb" + suffix, 0},
        {"non-ASCII", "n\xc3\xa4me" + suffix, 0},
        {"NUL inside", std::string("ab\0cd", 5) + suffix, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The name check and the open have to agree on each case.
        EXPECT_EQ(IsSafeSharedBlockName(c.name), c.safe);
        SharedBlock block;
        std::string error;
        int result = OpenSharedBlock(c.name, kBlockSize, block, &error);
        if (c.safe) {
            EXPECT_EQ(result, 1) << error;
            CloseSharedBlock(block);
            // No fixture unlinks these names, so closing the only holder has to remove them.
            EXPECT_FALSE(NameExists(c.name));
        } else {
            EXPECT_EQ(result, kSharedBlockBadName);
            EXPECT_NE(error.find("refused"), std::string::npos) << error;
            EXPECT_EQ(block.data, nullptr);
            EXPECT_EQ(block.fd, -1);
        }
    }
}

TEST(SharedMemoryNames, ZeroSizeIsRefused) {
    SharedBlock block;
    std::string error;
    // The name is acceptable here, so the refusal can only come from the size.
    EXPECT_EQ(OpenSharedBlock("velmor_zero_" + std::to_string(getpid()), 0, block, &error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(block.fd, -1);
}

} // namespace
