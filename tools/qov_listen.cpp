// qov-listen DIR OUT.wav [OUT.png]: builds the sample data in DIR, runs a
// headless race of one sample car accelerating through the gears for 10 s
// heard from inside it, and writes what the sound output played as a WAV
// (and a spectrogram of it up to 2 kHz). Prints the revs, gear and echo
// levels every half second.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/crc_tea.h"
#include "core/program/program_links.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "tools/content/content.h"
#include "tools/listen/session_listen.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: qov-listen DIR OUT.wav [OUT.png]\n");
    return 2;
  }
  // The outputs are named from where the tool was started.
  const std::string wav = std::filesystem::absolute(argv[2]).string();
  const std::string png = argc > 3 ? std::filesystem::absolute(argv[3]).string() : "";
  // The race runs the program's parts joined as start-up joins them.
  qov::InstallProgramLinks();
  std::string error;
  if (!qov::content::BuildSampleData(argv[1], error) || chdir(argv[1]) != 0) {
    fprintf(stderr, "qov-listen: %s\n", error.empty() ? "cannot enter the folder" : error.c_str());
    return 1;
  }
  qov::BuildSineTables();
  qov::Crc32MakeTable();
  qov::InitTextColours();
  qov::listen::ListenOptions options;
  qov::listen::ListenRecording recording;
  if (!qov::listen::ListenToSession(options, recording, error)) {
    fprintf(stderr, "qov-listen: %s\n", error.c_str());
    return 1;
  }
  printf("%d cylinders, %s\n", recording.cylinders, recording.twoStroke ? "two-stroke" : "four-stroke");
  printf("   t    rpm  gear  km/h  echo send  dry dB  wet dB\n");
  for (size_t i = 49; i < recording.frames.size(); i += 25) {
    const qov::listen::ListenFrame& f = recording.frames[i];
    auto db = [](float v) { return 20 * std::log10(std::max(v, 1e-3f) / 32767.0f); };
    printf("%4.1f  %5.0f  %4d  %4.0f  %9.3f  %6.1f  %6.1f\n", 0.01 * static_cast<double>(i + 1),
           f.engineSpeed * 60 / (2 * M_PI), f.gear - 1, f.speed * 3.6f, f.echoSend, db(f.dryLevel), db(f.wetLevel));
  }
  if (!qov::listen::WriteWav(wav, recording.pcm)) {
    fprintf(stderr, "qov-listen: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc > 3 && !qov::listen::WriteSpectrogram(png, recording.pcm, 441, 8.0f, 2000.0f)) {
    fprintf(stderr, "qov-listen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
