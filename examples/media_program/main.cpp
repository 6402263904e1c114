// A program written on the media layer in C++: a 320 x 240 window with a box that moves
// across it and a line of text, until the window closes or Escape is pressed. Given
// files it also shows a movie, streams music and plays MIDI music:
//
//     media_program [-movie FILE] [-music FILE] [-midi FILE]
//
// At the end it prints how many frames it showed. docs/media-programs.md explains
// each step.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "media/graphics/draw.h"
#include "media/graphics/font/font.h"
#include "media/graphics/graph.h"
#include "media/graphics/graph_load.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/render_settings.h"
#include "media/graphics/screen.h"
#include "media/input/input.h"
#include "media/movie/movie.h"
#include "media/sound/output.h"
#include "media/sound/sound_handle.h"
#include "media/system/system.h"
#include "media/system/window.h"
#include "platform/audio/dmusic.h"

namespace {

constexpr int kBackScreen = -2;  // the screen's back buffer, which FlipScreen shows
constexpr int kKeyEscape = 1;    // key codes are scan codes

// The sound and MIDI calls take UTF-16 paths; this program's are plain ASCII.
std::u16string utf16(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// A movie file loads as a graph; its movie starts paused on the first frame. Set to
// play and resumed, it runs on, and every draw of the graph brings its current frame in.
int startMovie(const char* path) {
  const int graph = ZaDod::LoadGraph(path);
  if (graph == -1) return -1;
  const ZaDod::GraphData* data = ZaDod::GetGraphData(graph);
  ZaDod::MovieHandleRecord* movie = ZaDod::GetMovieHandleRecord(data->movieHandle);
  if (movie == nullptr) return graph;  // a picture, not a movie
  movie->playType = ZaDod::DX_PLAYTYPE_LOOP;
  movie->playRequested = 1;
  ZaDod::ResumeSuspendedMovies();
  return graph;
}

// Music streamed from its file while it plays (data kind 3), looping.
int startMusic(const char* path) {
  ZaDod::LoadSoundSettings settings;
  ZaDod::InitLoadSoundSettings(&settings);
  settings.CreateSoundDataType = 3;
  const int sound = ZaDod::LoadSoundMemWithParams(&settings, utf16(path).c_str(), 3, -1, 0, 0);
  if (sound != -1) ZaDod::PlaySoundMem(sound, ZaDod::DX_PLAYTYPE_LOOP);
  return sound;
}

// MIDI music on the MCI sequencer. Handed to the sound output, it is played again at each
// end (the window procedure passes the sequencer's notice on) and closed at shut-down.
int startMidi(const char* path) {
  namespace pa = plat::audio;
  const std::u16string file = utf16(path);
  pa::MCI_OPEN_PARMSW open{0, 0, u"sequencer", file.c_str(), nullptr};
  if (pa::mciSendCommandW(0, pa::MCI_OPEN, pa::MCI_OPEN_TYPE | pa::MCI_OPEN_ELEMENT,
                          reinterpret_cast<std::uintptr_t>(&open)) != 0)
    return -1;
  pa::MCI_PLAY_PARMS play{reinterpret_cast<std::uintptr_t>(ZaDod::GetMainWindowHandle()), 0, 0};
  if (pa::mciSendCommandW(open.wDeviceID, pa::MCI_PLAY, pa::MCI_NOTIFY | pa::MCI_FROM,
                          reinterpret_cast<std::uintptr_t>(&play)) != 0) {
    pa::mciSendCommandW(open.wDeviceID, pa::MCI_CLOSE, 0, 0);
    return -1;
  }
  ZaDod::SoundOutput.MciDeviceId = open.wDeviceID;
  ZaDod::SoundOutput.MciLoop = 1;
  ZaDod::SoundOutput.MciPlaying = 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The frame count goes to standard output, which may be a pipe whose reader is gone.
  signal(SIGPIPE, SIG_IGN);

  ZaDod::ChangeWindowMode(1);
  ZaDod::SetScreenMode(320, 240, 32, 0);
  ZaDod::SetWaitVSyncFlag(1);
  if (ZaDod::InitializeLibrary() == -1) {
    std::fprintf(stderr, "the media layer did not start\n");
    return 1;
  }
  ZaDod::SetDrawTarget(kBackScreen);

  int movie = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* path = argv[i + 1];
    int result = 0;
    if (std::strcmp(argv[i], "-movie") == 0) result = movie = startMovie(path);
    else if (std::strcmp(argv[i], "-music") == 0) result = startMusic(path);
    else if (std::strcmp(argv[i], "-midi") == 0) result = startMidi(path);
    if (result == -1) std::fprintf(stderr, "could not start %s\n", path);
  }

  const unsigned int white = ZaDod::PackScreenColor(255, 255, 255);
  const unsigned int orange = ZaDod::PackScreenColor(255, 128, 0);
  int frames = 0;
  while (ZaDod::ProcessWindowMessages() == 0) {
    if (ZaDod::CheckKeyDown(kKeyEscape)) break;
    ZaDod::ClearDrawTarget(nullptr);
    if (movie != -1) ZaDod::DrawGraph(0, 0, movie, 0);
    const int x = 10 + frames * 8 % 260;
    ZaDod::DrawBox(x, 100, x + 50, 150, orange, 1);
    ZaDod::DrawString(10, 10, "Hello from C++", white);
    ZaDod::FlipScreen();
    ++frames;
  }
  ZaDod::TerminateLibrary();
  std::printf("%d frames\n", frames);
  return 0;
}
