#ifndef ORVEX_TESTS_BOXPROJECT_H
#define ORVEX_TESTS_BOXPROJECT_H

#include <string>

// A closed 4 x 4 x 3 m box of plaster with one source and short responses
// (0.2 s); by default one omnidirectional receiver. receiverLayers and
// receivers are the lines of those two sections.
inline std::string BoxProject(const std::string& receiverLayers = "LISTENER OMNI\n",
                              const std::string& receivers = "3.0 3.0 1.2 0.3 0 LISTENER\n") {
    return "<ENVIRONMENT>\nTEMPERATURE = 20.0\nPRESSURE = 1.0\nHUMIDITY = 50\n</ENVIRONMENT>\n"
           "<SIMULATION>\nMAX_TIME = 0.2\nSTOP_DECAY = -60\nSAMPLE_RATE = 44100\nMAX_RAYTRAC_REF = -1\n"
           "SAVE_LATE_RAYS = 0\nDIFFUSE_PROCESSING = 0\nSAVE_DIFFUSE_RAYS = 0\nARTIFICIAL_TAIL = 0\n"
           "AURALIZATION = 0\nCLUSTER_ORDER = -1\n</SIMULATION>\n"
           "<MATERIALS>\nPLASTER 0.30 0.30 0.30 0.30 0.30 0.30 0.30 0.30 0.30 0.10\n</MATERIALS>\n"
           "<LAYERS::PLANE>\nWALLS PLASTER 255 255 255\n</LAYERS::PLANE>\n"
           "<PLANES>\n"
           "4 0 0 0 4 0 0 4 4 0 0 4 0 WALLS\n"
           "4 0 0 3 0 4 3 4 4 3 4 0 3 WALLS\n"
           "4 0 0 0 0 0 3 4 0 3 4 0 0 WALLS\n"
           "4 0 4 0 4 4 0 4 4 3 0 4 3 WALLS\n"
           "4 0 0 0 0 4 0 0 4 3 0 0 3 WALLS\n"
           "4 4 0 0 4 0 3 4 4 3 4 4 0 WALLS\n"
           "</PLANES>\n"
           "<LAYERS::SOURCE>\nSPEAKER OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n"
           "<SOURCES>\n1.0 1.0 1.5 100 0 0 0 SPEAKER NONE\n</SOURCES>\n"
           "<LAYERS::RECEIVER>\n" +
           receiverLayers + "</LAYERS::RECEIVER>\n<RECEIVERS>\n" + receivers + "</RECEIVERS>\n";
}

#endif
