// Terminal queries over isatty.
#include "platform/terminal.h"

#include <unistd.h>

int IsTerminal(int fd) {
    return isatty(fd) == 1 ? 1 : 0;
}
