# shellcheck shell=sh
# Sourced by the web build's scripts: the environment Debian's emscripten needs on this machine.
# Its node scripts want the Debian node modules (NODE_PATH); node 20's built-in fetch trips the
# emscripten 3.1 runtime that the build runs under node (the configure tests, the generators never).
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
case " ${NODE_OPTIONS:-} " in
*" --no-experimental-fetch "*) ;;
*) export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch" ;;
esac
# emcmake names node with options as the emulator; CMake wants one program.
# shellcheck disable=SC2034 # for the scripts that source this
QV_EMULATOR=$(command -v node || echo /usr/bin/node)
