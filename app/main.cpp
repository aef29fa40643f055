// The intro's executable: reads its command line, then runs the program on the desktop. Without
// arguments it starts the show at once, full screen.
#include <SDL.h>

#include <cstdio>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/base/Console.h"
#include "platform/sdl/ComposeTable.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlQuiet.h"

int main(int argc, char** argv) {
    const qv::TCommandLine commandLine = qv::ParseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (commandLine.Action != qv::TCommandAction::Run) {
        qv::UseTheStartersConsole();
        return qv::AnswerCommandLine(commandLine, stdout, stderr);
    }
    const qv::TIntroOptions& options = commandLine.Options;
    qv::ShowLibraryChatter(options.Verbose);
    qv::KeepDriverFilesOut();
    qv::LeaveOutComposeTable();
    qv::TPlatformConfig config;
    config.Video = qv::CreateSdlVideo(options.Window);
    config.SoundCard = qv::CreateSdlAudioDevice();
    qv::TProgram program{std::move(config), options.Show};
    return program.Run();
}
