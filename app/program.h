#pragma once

// The whole program: start-up, the command line, the boot file, the console, the run and
// the output after it. Returns the process exit code.
int tovask_main(int argc, char** argv);
