// Instance synchronisation and wait files are not built: every call answers
// that it is not active, and the run goes on alone.
#include "shell/instance_sync.h"

#include "shell/main_window.h"

int CreateWaitFile(int index) {
    (void)index;
    return kNotActive;
}

int PassSyncBarrier() {
    return kNotActive;
}

int PublishSyncPosition() {
    return kNotActive;
}
