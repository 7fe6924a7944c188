// Whether a standard stream is a terminal: the progress line of a run with
// drawing off goes to the error stream only when a person is watching it.
#pragma once

constexpr int kStandardErrorFd = 2;

// 1 when the file descriptor is open on a terminal, else 0.
int IsTerminal(int fd);
