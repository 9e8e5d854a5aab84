#ifndef ORVEX_TEST_EDITPROJECT_H
#define ORVEX_TEST_EDITPROJECT_H

// Two materials, two plane layers (both used by planes), two source types
// (the second with a pattern whose name holds another pattern's name), two
// receiver types, one source of the second type and one receiver.
inline const char* const kEditProject =
    "<ENVIRONMENT>\nTEMPERATURE = 20.0\nPRESSURE = 1.0\nHUMIDITY = 50\n</ENVIRONMENT>\n"
    "<SIMULATION>\nMAX_TIME = 1.0\nSTOP_DECAY = -60\nSAMPLE_RATE = 44100\nMAX_RAYTRAC_REF = -1\n"
    "SAVE_LATE_RAYS = 0\nDIFFUSE_PROCESSING = 0\nSAVE_DIFFUSE_RAYS = 0\nARTIFICIAL_TAIL = 0\n"
    "AURALIZATION = 1\nCLUSTER_ORDER = -1\n</SIMULATION>\n"
    "<MATERIALS>\n"
    "PLASTER 0.10 0.10 0.08 0.05 0.04 0.04 0.05 0.05 0.05 0.10\n"
    "CARPET 0.02 0.05 0.10 0.25 0.45 0.60 0.65 0.65 0.657 0.20\n"
    "</MATERIALS>\n"
    "<LAYERS::PLANE>\nWALLS PLASTER 255 255 255\nFLOOR CARPET\n</LAYERS::PLANE>\n"
    "<PLANES>\n"
    "4 0 0 0 6 0 0 6 4 0 0 4 0 FLOOR\n"
    "4 0 0 3 0 4 3 6 4 3 6 0 3 WALLS\n"
    "</PLANES>\n"
    "<LAYERS::SOURCE>\nSPEAKER OMNI 0 0 0 0 0 0 0 0 0\nHORN OMNI2CARD -3.0103 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n"
    "<SOURCES>\n1.234 2.0 1.5 20000 10 45 94 HORN NONE\n</SOURCES>\n"
    "<LAYERS::RECEIVER>\nLISTENER CARDIOID\nMIC OMNI\n</LAYERS::RECEIVER>\n"
    "<RECEIVERS>\n4.0 1.0 1.2 0.3 30 LISTENER\n</RECEIVERS>\n";

#endif
