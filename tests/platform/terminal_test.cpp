// The terminal query on a pseudo-terminal, a pipe, a file and a closed descriptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <pty.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace {

TEST(TerminalTest, OnlyATerminalIsATerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    int closed = dup(fds[0]);
    close(closed);

    EXPECT_EQ(IsTerminal(slave), 1);
    EXPECT_EQ(IsTerminal(fds[1]), 0);
    EXPECT_EQ(IsTerminal(fileno(file)), 0);
    EXPECT_EQ(IsTerminal(closed), 0);
    EXPECT_EQ(IsTerminal(-1), 0);

    std::fclose(file);
    close(fds[0]);
    close(fds[1]);
    close(slave);
    close(master);
}

} // namespace
