// Checks that need file permissions to bind, run in a forked child process
// as an unprivileged user: when the tests run as root (as in CI) the child
// hands the test's folder to "nobody" and takes that user's ids first. The
// child's failed checks come back to the parent through a pipe.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

constexpr uid_t kNobody = 65534; // the user and group "nobody"

// The checks of the child; each failed one adds a line.
struct ChildChecks {
    std::string failures;
    void Check(bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
    }
};

namespace detail {

inline void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) done += size_t(n);
    }
}

// As root: the folder and everything in it to "nobody", then its ids.
inline std::string BecomeNobody(const std::string& folder) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) return "";
    if (lchown(folder.c_str(), kNobody, kNobody) != 0)
        return "chown " + folder + ": " + std::strerror(errno);
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0)
            return "chown " + entry.path().string() + ": " + std::strerror(errno);
    if (error) return "listing " + folder + ": " + error.message();
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return std::string("cannot become nobody: ") + std::strerror(errno);
    if (geteuid() == 0) return "still root after setuid";
    return "";
}

} // namespace detail

// Runs checks in a child process that permissions bind; success when the child
// became unprivileged (or already was) and every check held.
inline ::testing::AssertionResult RunUnprivileged(const std::string& folder,
                                                  const std::function<void(ChildChecks&)>& checks) {
    int fds[2];
    if (pipe(fds) != 0) return ::testing::AssertionFailure() << "pipe: " << std::strerror(errno);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    }
    if (child == 0) {
        close(fds[0]);
        ChildChecks c;
        const std::string refused = detail::BecomeNobody(folder);
        if (!refused.empty()) {
            c.failures = refused + "\n";
        } else {
            try {
                checks(c);
            } catch (const std::exception& e) {
                c.failures += std::string("exception: ") + e.what() + "\n";
            }
        }
        detail::WriteAll(fds[1], c.failures);
        _exit(c.failures.empty() ? 0 : 1);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "in the unprivileged child:\n"
                                         << (report.empty() ? "it ended abnormally\n" : report);
}

} // namespace unprivileged
