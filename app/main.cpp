// The intro's executable: runs the program on the desktop, with the desktop options.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "app/DesktopOptions.h"
#include "app/Program.h"
#include "platform/sdl/SdlQuiet.h"

int main(int argc, char** argv) {
    qv::TDesktopOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        switch (qv::ParseDesktopOption(argc, argv, i, options, error)) {
        case qv::TOptionMatch::Consumed:
            break;
        case qv::TOptionMatch::NotMine:
            error = std::string("unknown option '") + argv[i] + "'";
            [[fallthrough]];
        case qv::TOptionMatch::Error:
            std::fprintf(stderr, "qvvororeve1: %s\n", error.c_str());
            return 2;
        }
    }
    qv::ShowLibraryChatter(options.Verbose);
    qv::TPlatformConfig config;
    config.Video = qv::CreateSdlVideo(options.Window);
    qv::TProgram program{std::move(config), options.Show};
    return program.Run();
}
