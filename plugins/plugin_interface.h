/* The interface of VELMOR plug-in libraries: the entry points a plug-in
 * exports, by name, with their argument lists. A plug-in named "name" is the
 * shared library "libname.so" in the program's folder. Every argument is
 * passed by address; no return value is used. Only the entry points a kind
 * needs to stay loaded are required (see the host); the others are optional.
 * An entry point may also be exported with a leading "_" when all of the
 * library's entry points of that kind carry it. Plain C, so that a plug-in can
 * be written in C or C++. */
#ifndef VELMOR_PLUGIN_INTERFACE_H
#define VELMOR_PLUGIN_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes of the buffers the host hands over. A plug-in writes at most the
 * size, terminating zero included. */
enum {
    kVlSuffixSize = 10, /* ";"-separated file-name endings, e.g. "nc;tap" */
    kVlNameSize = 50,   /* KIND names and MENUITEM texts */
    kVlToolNameSize = 256,
    kVlExtraSize = 800,   /* reader path data handed unread to the simulator */
    kVlPathColours = 10,  /* colours of VLREADPATHCOLOR */
    kVlArborSteps = 10,   /* arbor diameters take kVlArborSteps + 1 values */
    kVlOffsetCount = 999, /* offset numbers 1..999 of the offset tables */
    kVlWorkOffsetCount = 200
};

/* The value groups through which a tool and its length pass between the
 * host and the plug-ins, in the order the host keeps them. A tool-defining
 * entry point receives the addresses of cornerValues, neckValues and
 * widthValues (and lengthValues for the length calls); the other tool fields
 * go through the record's own arguments. Type codes: 0..99 a tool type (7 the
 * T-throw cutter); 100 + type: neckValues[1] is a shank diameter; 1000 a
 * general cutter with a tip diameter, 1100 with a tip and a shank diameter.
 * taperValues (taper angle, tip diameter) are the host's: it fills them from
 * the record before converting, so a plug-in never writes them. */
typedef struct VlToolValues {
    int32_t typeCode;
    float cornerValues[2];   /* corner radius; T-throw width */
    float taperValues[2];    /* taper angle; tip diameter */
    float neckValues[2];     /* neck taper angle; shank diameter */
    uint32_t widthValues[2]; /* tip width (float bits), or the two T-throw values */
    float lengthValues[3];   /* length values 6, 4 and 5 */
} VlToolValues;

/* A colour word: red in the low byte, then green, then blue. */
typedef uint32_t VlColour;
/* A window handle of the host's window system. */
typedef uint64_t VlWindow;

/* Path element and move kinds of VLREADPATH and VLSIMCUTWORK: 0 rapid,
 * 1 line, 2 clockwise arc, 3 counter-clockwise arc; 1000 + n announces
 * tool n. Plane codes 17, 18, 19. Language flags: 1 English, 0 Japanese. */

/* ---- NC reader: "vlread", "vlread1", "vlread2", "vlread3" ----
 * Required: VLREADSUFFIX (probe), VLREADKIND, VLREADPATH. */
typedef void VLREADSUFFIX_FN(char suffix[kVlSuffixSize]);
typedef void VLREADINIT_FN(int32_t* ok);
typedef void VLREADKIND_FN(int32_t* english, char name[kVlNameSize]);
typedef void VLREADPATHCOLOR_FN(int32_t* count, VlColour colours[kVlPathColours]);
typedef void VLREADTOTALBLOCK_FN(const char* ncPath, int32_t* total);
typedef void VLREADOPEN_FN(const char* ncPath);
typedef void VLREADTOOL_FN(int32_t* type, float* diameter, float cornerValues[2],
                           float* cornerOffset, float* cornerRadius2, float* taperAngle,
                           float neckValues[2], uint32_t widthValues[2], float* fluteLength,
                           char name[kVlToolNameSize], float* shifts, int32_t* pens);
typedef void VLREADTOOLLEN_FN(int32_t* kind, float* value1, float* value2, float* value3,
                              float lengthValues[3]);
typedef void VLREADARBOR_FN(int32_t* defined, int32_t* kind, int32_t* count,
                            float diameters[kVlArborSteps + 1], float lengths[kVlArborSteps],
                            int32_t taperFlags[kVlArborSteps]);
typedef void VLREADSTARTPOINT_FN(double start[3]);
typedef void VLREADPATH_FN(int32_t* blockNumber, int32_t* pathType, double point[3], double end[3],
                           double centre[3], int32_t* plane, double* feed, char extra[kVlExtraSize],
                           int32_t* colourIndex, int32_t* more);
typedef void VLREADCLOSE_FN(void);
typedef void VLREADFREE_FN(void);

/* ---- Simulator: "vlsim" .. "vlsim3" ----
 * Required: VLSIMMENUITEM (probe), VLSIMGETWORK, VLSIMCUTWORK. */
typedef void VLSIMMENUITEM_FN(int32_t* english, char text[kVlNameSize]);
typedef void VLSIMINIT_FN(int32_t* ok);
typedef void VLSIMPARAMETER_FN(int32_t* status);
typedef void VLSIMPATHTYPE_FN(int32_t* wholeArcs, int32_t* otherPlaneArcs, int32_t* helices);
typedef void VLSIMGETWORK_FN(double farCorner[3], double origin[3], double* pitch, int32_t* nx,
                             int32_t* ny, float* heights, uint8_t* attributes, int32_t* lineNumbers,
                             int32_t* status);
typedef void VLSIMSTART_FN(int32_t* status);
typedef void VLSIMGETTOOL_FN(int32_t* typeCode, float* diameter, float cornerValues[2],
                             float* cornerOffset, float* cornerRadius2, float* taperAngle,
                             float neckValues[2], uint32_t widthValues[2], float* fluteLength,
                             float* lengthShift, int32_t* pen);
typedef void VLSIMGETTOOLLEN_FN(int32_t* kind, float* value1, float* value2, float* value3,
                                float lengthValues[3]);
typedef void VLSIMGETARBOR_FN(int32_t* defined, int32_t* kind, int32_t* count,
                              float diameters[kVlArborSteps + 1], float lengths[kVlArborSteps],
                              int32_t taperFlags[kVlArborSteps]);
typedef void VLSIMCUTWORK_FN(int32_t* lineNumber, int32_t* moveKind, double start[3], double end[3],
                             double centre[3], int32_t* plane, double* feed,
                             char extra[kVlExtraSize], int32_t* status);
typedef void VLSIMEND_FN(void);
typedef void VLSIMFREE_FN(void);

/* ---- Workpiece loader: "vlload" .. "vlload3" ----
 * Required: VLLOADSUFFIX (probe), VLLOADKIND, VLLOADGETWORKSIZE, VLLOADLOADWORK. */
typedef void VLLOADSUFFIX_FN(char suffix[kVlSuffixSize]);
typedef void VLLOADINIT_FN(int32_t* ok);
typedef void VLLOADKIND_FN(int32_t* english, char name[kVlNameSize]);
typedef void VLLOADPARAMETER_FN(int32_t* status);
typedef void VLLOADSTARTPOINT_FN(int32_t* hasStart, double start[3]);
typedef void VLLOADGETWORKSIZE_FN(const char* path, double farCorner[3], double origin[3],
                                  double* pitch);
typedef void VLLOADLOADWORK_FN(const char* path, double* pitch, int32_t* nx, int32_t* ny,
                               float* heights, uint8_t* attributes, int32_t* lineNumbers);
typedef void VLLOADFREE_FN(void);

/* ---- Workpiece modifier: "zaviz" .. "zaviz3" ----
 * Required: VLMODMENUITEM (probe), VLMODMODWORK. */
typedef void VLMODMENUITEM_FN(int32_t* english, char text[kVlNameSize]);
typedef void VLMODINIT_FN(int32_t* ok);
typedef void VLMODPARAMETER_FN(int32_t* status);
typedef void VLMODGETBASICMODEL_FN(float* referenceHeights);
typedef void VLMODMODWORK_FN(double farCorner[3], double origin[3], double* pitch, int32_t* nx,
                             int32_t* ny, float* heights, uint8_t* attributes, int32_t* lineNumbers,
                             int32_t* status);
typedef void VLMODFREE_FN(void);

/* ---- Workpiece saver: "vlsave" .. "vlsave3" ----
 * Required: VLSAVESUFFIX (probe), VLSAVEKIND, VLSAVESAVEWORK. */
typedef void VLSAVESUFFIX_FN(char suffix[kVlSuffixSize]);
typedef void VLSAVEINIT_FN(int32_t* ok);
typedef void VLSAVEKIND_FN(int32_t* english, char name[kVlNameSize]);
typedef void VLSAVEPARAMETER_FN(int32_t* status);
typedef void VLSAVEGETBASICMODEL_FN(float* referenceHeights);
typedef void VLSAVEGETSAVELEVEL_FN(int32_t* saveLevel);
typedef void VLSAVESAVEWORK_FN(const char* path, double farCorner[3], double origin[3],
                               double* pitch, int32_t* nx, int32_t* ny, float* heights,
                               uint8_t* attributes, int32_t* lineNumbers);
typedef void VLSAVEFREE_FN(void);

/* ---- Comment tool: "vavorud" ----
 * Required: VAVORUDTOOL or VAVORUDTOOLF. The plain forms take one NC line's
 * text, the F forms the NC program's path. Status above 0: a definition was
 * made; 2 (plain forms): do not call again in this run. */
typedef void VAVORUDTOOL_FN(const char* text, int32_t* type, float* diameter, float cornerValues[2],
                            float* cornerOffset, float* cornerRadius2, float* taperAngle,
                            float neckValues[2], uint32_t widthValues[2], float* fluteLength,
                            char name[kVlToolNameSize], float* shift, int32_t* pen,
                            int32_t* status);
typedef VAVORUDTOOL_FN VAVORUDTOOLF_FN;
typedef void VAVORUDINIT_FN(int32_t* ok);
typedef void VAVORUDTOOLLEN_FN(const char* text, int32_t* kind, float* value1, float* value2,
                               float* value3, float lengthValues[3], int32_t* status);
typedef VAVORUDTOOLLEN_FN VAVORUDTOOLLENF_FN;
typedef void VAVORUDARBOR_FN(const char* text, int32_t* defined, int32_t* kind, int32_t* count,
                             float diameters[kVlArborSteps + 1], float lengths[kVlArborSteps],
                             int32_t taperFlags[kVlArborSteps], int32_t* status);
typedef VAVORUDARBOR_FN VAVORUDARBORF_FN;
typedef void VAVORUDFREE_FN(void);

/* ---- Editor driver: "vleditor" ----
 * Required: VLEDITORFINDWINDOW. */
typedef void VLEDITORFINDWINDOW_FN(const char* ncPath, VlWindow* window);
typedef void VLEDITOREXECPROGRAM_FN(const char* program);
typedef void VLEDITOREXECOPTION_FN(const char* option);
typedef void VLEDITORTOP_FN(void);
typedef void VLEDITORDOWN_FN(int32_t* lines);
typedef void VLEDITORDOWN2_FN(int32_t* lines);
typedef void VLEDITORJUMP_FN(int32_t* line);
typedef void VLEDITORJUMP2_FN(int32_t* value);
typedef void VLEDITOREXIT_FN(void);

/* ---- Offset synchronisation: "vlsync" ----
 * Required: VLSYNCGET or VLSYNCPUT. The offset tables start at offset
 * number 1; the work offsets at entry 1 (G54), x, y, z per entry. */
typedef void VLSYNCINIT_FN(int32_t* ok);
typedef void VLSYNCGETNAME_FN(const char* machineName, int32_t* value);
typedef void VLSYNCGET_FN(float* dGeometry, float* dWear, float* hGeometry, float* hWear,
                          float (*workOffsets)[3], int32_t* workWord);
typedef VLSYNCGET_FN VLSYNCPUT_FN;
typedef void VLSYNCFREE_FN(void);

#ifndef VELMOR_PLUGIN_NO_PROTOTYPES
/* The entry points as a plug-in defines them; a definition that does not
 * match its type here fails to compile. */
VLREADSUFFIX_FN VLREADSUFFIX;
VLREADINIT_FN VLREADINIT;
VLREADKIND_FN VLREADKIND;
VLREADPATHCOLOR_FN VLREADPATHCOLOR;
VLREADTOTALBLOCK_FN VLREADTOTALBLOCK;
VLREADOPEN_FN VLREADOPEN;
VLREADTOOL_FN VLREADTOOL;
VLREADTOOLLEN_FN VLREADTOOLLEN;
VLREADARBOR_FN VLREADARBOR;
VLREADSTARTPOINT_FN VLREADSTARTPOINT;
VLREADPATH_FN VLREADPATH;
VLREADCLOSE_FN VLREADCLOSE;
VLREADFREE_FN VLREADFREE;
VLSIMMENUITEM_FN VLSIMMENUITEM;
VLSIMINIT_FN VLSIMINIT;
VLSIMPARAMETER_FN VLSIMPARAMETER;
VLSIMPATHTYPE_FN VLSIMPATHTYPE;
VLSIMGETWORK_FN VLSIMGETWORK;
VLSIMSTART_FN VLSIMSTART;
VLSIMGETTOOL_FN VLSIMGETTOOL;
VLSIMGETTOOLLEN_FN VLSIMGETTOOLLEN;
VLSIMGETARBOR_FN VLSIMGETARBOR;
VLSIMCUTWORK_FN VLSIMCUTWORK;
VLSIMEND_FN VLSIMEND;
VLSIMFREE_FN VLSIMFREE;
VLLOADSUFFIX_FN VLLOADSUFFIX;
VLLOADINIT_FN VLLOADINIT;
VLLOADKIND_FN VLLOADKIND;
VLLOADPARAMETER_FN VLLOADPARAMETER;
VLLOADSTARTPOINT_FN VLLOADSTARTPOINT;
VLLOADGETWORKSIZE_FN VLLOADGETWORKSIZE;
VLLOADLOADWORK_FN VLLOADLOADWORK;
VLLOADFREE_FN VLLOADFREE;
VLMODMENUITEM_FN VLMODMENUITEM;
VLMODINIT_FN VLMODINIT;
VLMODPARAMETER_FN VLMODPARAMETER;
VLMODGETBASICMODEL_FN VLMODGETBASICMODEL;
VLMODMODWORK_FN VLMODMODWORK;
VLMODFREE_FN VLMODFREE;
VLSAVESUFFIX_FN VLSAVESUFFIX;
VLSAVEINIT_FN VLSAVEINIT;
VLSAVEKIND_FN VLSAVEKIND;
VLSAVEPARAMETER_FN VLSAVEPARAMETER;
VLSAVEGETBASICMODEL_FN VLSAVEGETBASICMODEL;
VLSAVEGETSAVELEVEL_FN VLSAVEGETSAVELEVEL;
VLSAVESAVEWORK_FN VLSAVESAVEWORK;
VLSAVEFREE_FN VLSAVEFREE;
VAVORUDTOOL_FN VAVORUDTOOL;
VAVORUDTOOLF_FN VAVORUDTOOLF;
VAVORUDINIT_FN VAVORUDINIT;
VAVORUDTOOLLEN_FN VAVORUDTOOLLEN;
VAVORUDTOOLLENF_FN VAVORUDTOOLLENF;
VAVORUDARBOR_FN VAVORUDARBOR;
VAVORUDARBORF_FN VAVORUDARBORF;
VAVORUDFREE_FN VAVORUDFREE;
VLEDITORFINDWINDOW_FN VLEDITORFINDWINDOW;
VLEDITOREXECPROGRAM_FN VLEDITOREXECPROGRAM;
VLEDITOREXECOPTION_FN VLEDITOREXECOPTION;
VLEDITORTOP_FN VLEDITORTOP;
VLEDITORDOWN_FN VLEDITORDOWN;
VLEDITORDOWN2_FN VLEDITORDOWN2;
VLEDITORJUMP_FN VLEDITORJUMP;
VLEDITORJUMP2_FN VLEDITORJUMP2;
VLEDITOREXIT_FN VLEDITOREXIT;
VLSYNCINIT_FN VLSYNCINIT;
VLSYNCGETNAME_FN VLSYNCGETNAME;
VLSYNCGET_FN VLSYNCGET;
VLSYNCPUT_FN VLSYNCPUT;
VLSYNCFREE_FN VLSYNCFREE;
#endif

#ifdef __cplusplus
}
#endif

#endif
