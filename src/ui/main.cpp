// lumivex: the window.
#include "ui/program.h"

int main(int argc, char** argv) { return lumivex::ui::RunWindowProgram(argc, argv); }
