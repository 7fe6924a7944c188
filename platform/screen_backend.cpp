// The screen back end the build has: Qt 6 Widgets when it was built with it,
// else none (the model stays headless).
#include "platform/ui.h"

#ifdef VELMOR_WITH_QT
#include "platform/qt/qt_backend.h"
#endif

int IsScreenAvailable() {
#ifdef VELMOR_WITH_QT
    return QtScreenAvailable();
#else
    return 0;
#endif
}

int StartScreenBackend() {
#ifdef VELMOR_WITH_QT
    return StartQtBackend();
#else
    return 0;
#endif
}
