// Entry point only: the start-up sequence lives in the shell.
#include "StartUp.h"

int main(int argc, char** argv) { return qv::RunProgram(argc, argv); }
