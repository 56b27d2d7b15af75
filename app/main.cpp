// Brisavant Light.
#include "app/Program.h"

// The exit code is whatever RunProgram returns for the command line.
int main(int argc, char **argv) { return bsv::RunProgram(argc, argv); }
