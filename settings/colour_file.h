// Colour files (".CTC"): a whole set of display colours read into the
// colour working set; the caller puts the working set into effect.
#pragma once

// Copies the colour table into the working set, then sets each colour that a
// line of the file names. Returns 1 when the file was read, 0 when it does not
// open (the working set is then untouched).
int ReadColourFile(const char* path);
