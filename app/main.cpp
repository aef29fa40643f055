// The intro's executable: takes no arguments, runs the program on the desktop.
#include <SDL.h>

#include "app/Program.h"

int main(int, char**) {
    qv::TProgram program{qv::TPlatformConfig{}};
    return program.Run();
}
