// The view operations the shell and the display call beside those the core
// declares: fitting the view to the stock, the visible window of the mesh,
// centring on the picked point and the light direction; and the pick record
// they read.
#pragma once

// What the last pick found. The picking and the measurements fill it.
struct PickState {
    int cursor[2] = {0, 0};                // client coordinates of the last pick or acting drag
    int previousCursor[2] = {0, 0};        // cursor before the last pick
    int pickedCol = 0, pickedRow = 0;      // pickedCol -1 with pickedRow 0: no grid point
    double pickedPoint[3] = {0, 0, 0};     // view coordinates, on the plane through the centre
    double lastPickedPoint[3] = {0, 0, 0}; // program coordinates of the last measured point
    double deltaX = 0, deltaY = 0, deltaZ = 0, distance = 0;
    double radiusX = 0, radiusY = 0, radius3pt = 0;
    int skipNextPick = 0;
    int measureButtonHeld = 0;
    unsigned dragStepTick = 0;
};

extern PickState gPickState;

// Scale so that the stock box (or the target area) fills 0.9 of the view,
// then the thinned mesh step. The centre stays. Returns 1.
int FitViewToStock();
// The visible window of the mesh from the visible grid bounds. Returns 1.
int ComputeVisibleWindow();
// The view centre becomes the picked world point. Returns 1.
int CenterViewOnPickedPoint();
// Mode 1: the light vector from the light angles; any other mode: the light
// turned by the drag's tilt about the screen's horizontal axis, and the
// angles from the new vector. Returns 1.
int UpdateLightVector(int mode);
