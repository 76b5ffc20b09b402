#include "repair/run_driver.h"

// Hands over the command line; should run return, the status is 0.
int main(int argc, char** argv) { repair::run(argc, argv); }
