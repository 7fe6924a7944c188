// What the controller-file reader uses of the interpreter's records. Declared
// here, below the interpreter; defined in nc/nc_records.cpp.
#pragma once

// Frees the NC program's memory copy and subprogram index, and clears the
// subprogram levels.
void FreeNcBuffers();
// RUN TYPE MEMORY: allocates the memory subprogram index once.
void AllocNcSubprogramIndex();
// Sets the requested plane code of the current move; SelectPlane then maps it.
void SetCurrentPlaneCode(int planeCode);
void SelectPlane();
// The active work coordinate entry (0..200) and the G52 shift table.
void SetNcWorkIndex(int workIndex);
void ClearNcLocalShifts();
