// The command line's requests that the setting readers test.
#include "workpiece/shell_services.h"

CommandLineRequest gCommandLineRequest;
