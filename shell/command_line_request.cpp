// The command line's requests: what the setting readers and the batch
// driver test (filled by ParseCommandLine, shell/command_line.cpp).
#include "workpiece/shell_services.h"

CommandLineRequest gCommandLineRequest;
