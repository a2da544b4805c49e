// The check opens the game the way the engine does, from inside the game folder: the scenario
// archive and its three documents first (without them there is nothing more to check), then
// the scenario files, then, with an engine context over "ga", "ma" and "sa", every picture,
// piece of music and sound the scenario names, decoded by the engine's own loaders. SDL runs
// on whatever drivers the caller chose; the tool chooses the dummy ones, so that checking
// opens no window and makes no sound.
#include "check_game.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "check_scenario.h"
#include "core/diagnostics.h"
#include "core/engine_context.h"
#include "core/scheduler.h"
#include "presentation/font_path.h"
#include "presentation/image_header.h"
#include "presentation/image_source.h"
#include "resources/archive.h"
#include "resources/game_archive.h"
#include "resources/media_stream.h"
#include "script/comforts.h"
#include "script/layer_definitions.h"
#include "script/settings.h"

namespace {

struct DocumentSink {
  CheckReport* report;
  const char* file;
};

void receiveDocumentFinding(void* data, int code, int line, int column, const char* message) {
  auto* sink = static_cast<DocumentSink*>(data);
  addFinding(sink->report, code, sink->file, line, column, message ? message : "");
}

bool hasCode(const CheckReport* report, int code) {
  for (const Finding& finding : report->findings) {
    if (finding.code == code) return true;
  }
  return false;
}

// The layer table and the settings are read here only to hear what they skip; the script
// context reads them again for itself. False when the game cannot start.
bool checkDocuments(Archive* archive, CheckReport* report) {
  DocumentSink layersSink{report, "ta/Layers.xml"};
  DiagnosticSink layers{receiveDocumentFinding, &layersSink};
  LayerDefinitions* definitions = loadLayerDefinitionsObserved(archive, &layers);
  bool usable = definitions != nullptr;
  destroyLayerDefinitions(definitions);
  if (!usable && !hasCode(report, DiagNoLayers)) {
    addFinding(report, DiagNoLayers, "ta/Layers.xml", 0, 0,
               "no readable Layers.xml: the game cannot start");
  }
  DocumentSink settingsSink{report, "ta/Settings.xml"};
  DiagnosticSink settings{receiveDocumentFinding, &settingsSink};
  destroySettings(loadSettingsObserved(archive, &settings));
  (void)loadComforts(archive, &settings);
  return usable;
}

TTF_Font* openTextFace() {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) return nullptr;
  char path[4096];
  int face = 0;
  if (!findFontPath(path, sizeof path, &face)) return nullptr;
  return TTF_OpenFontIndex(path, kTextFontSize, face);
}

const char* archiveName(int slot) {
  if (slot == EngineSlotMusicArchive) return "ma";
  return slot == EngineSlotSoundArchive ? "sa" : "ga";
}

// A PNG whose colour type carries alpha (grey or truecolour with alpha): the engine draws
// layers with colour keys only, so such a picture shows opaque.
bool pngHasAlpha(Archive* archive, const char* name) {
  SDL_RWops* stream = openArchiveStream(archive, name);
  if (!stream) return false;
  int colourType = 0;
  bool read = readPngColourType(stream, &colourType) == ImageHeaderRead;
  SDL_RWclose(stream);
  SDL_FreeRW(stream);
  return read && (colourType == 4 || colourType == 6);
}

void checkImage(const ResourceUse& use, Archive* archive, CheckReport* report) {
  ImageSource* source = loadImageSource(use.name.c_str());
  if (!source) {
    addFinding(report, DiagUndecodable, use.file, use.line, use.column,
               "\"" + use.name + "\" in ga is neither a picture nor an animation document "
                                 "the engine can read");
    return;
  }
  if (source->kind == 1) {
    if (pngHasAlpha(archive, use.name.c_str())) {
      addFinding(report, DiagAlphaChannel, use.file, use.line, use.column,
                 "\"" + use.name +
                     "\" has an alpha channel, which layers ignore (it is drawn opaque); "
                     "use a colour key instead");
    }
  } else {
    for (int i = 0; i < source->frameCount; ++i) {
      if (source->frames[i].surface) continue;
      addFinding(report, DiagMissingFrame, use.file, use.line, use.column,
                 std::string("frame \"") + source->frames[i].id + "\" of \"" + use.name +
                     "\" has no picture the engine can load");
    }
  }
  destroyImageSource(source);
}

void checkSoundOrMusic(const ResourceUse& use, Archive* archive, CheckReport* report) {
  SDL_RWops* stream = openArchiveStream(archive, use.name.c_str());
  bool decoded = false;
  if (stream) {
    if (use.archiveSlot == EngineSlotMusicArchive) {
      Mix_Music* music = Mix_LoadMUS_RW(stream);
      decoded = music != nullptr;
      if (music) Mix_FreeMusic(music);
      SDL_RWclose(stream);
      SDL_FreeRW(stream);
    } else {
      Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
      SDL_FreeRW(stream);
      decoded = chunk != nullptr;
      if (chunk) Mix_FreeChunk(chunk);
    }
  }
  if (!decoded) {
    addFinding(report, DiagUndecodable, use.file, use.line, use.column,
               "\"" + use.name + "\" in " + archiveName(use.archiveSlot) +
                   " does not decode as " +
                   (use.archiveSlot == EngineSlotMusicArchive ? "music" : "a sound"));
  }
}

void checkResources(const ScenarioCheck& scenario, CheckReport* report) {
  setEngineServices(gameArchiveServices());
  initScheduler();
  for (const ResourceUse& use : scenario.resources) {
    auto* archive = static_cast<Archive*>(engineGet(use.archiveSlot));
    if (!archive) {
      addFinding(report, DiagMissingResource, use.file, use.line, use.column,
                 "\"" + use.name + "\" is named, but the game has no archive \"" +
                     archiveName(use.archiveSlot) + "\"");
    } else if (archiveFindEntry(archive, use.name.c_str()) < 0) {
      addFinding(report, DiagMissingResource, use.file, use.line, use.column,
                 "\"" + use.name + "\" is missing from " + archiveName(use.archiveSlot));
    } else if (use.archiveSlot == EngineSlotImageArchive) {
      checkImage(use, archive, report);
    } else {
      checkSoundOrMusic(use, archive, report);
    }
  }
  endAllTasks();
  setEngineServices(nullptr);
}

// SDL as far as decoding needs it: a video mode for the pictures' conversion, an audio device
// for the sounds'. What this opened it closes again.
struct MediaSession {
  bool video = false;
  bool audio = false;
  bool mixer = false;
};

MediaSession openMedia() {
  MediaSession session;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    session.video = true;
  }
  if (!SDL_GetVideoSurface()) SDL_SetVideoMode(640, 480, 0, SDL_SWSURFACE);
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    session.audio = true;
  }
  // A small buffer: the device plays nothing, but closing it waits for the buffer in flight.
  if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0 &&
      Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 256) == 0) {
    session.mixer = true;
  }
  return session;
}

void closeMedia(const MediaSession& session) {
  if (session.mixer) Mix_CloseAudio();
  if (session.audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (session.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int checkInside(CheckReport* report) {
  Archive* archive = openGameArchive("ta");
  if (!archive) {
    addFinding(report, DiagNoScenario, "ta", 0, 0,
               "the game folder has no scenario archive \"ta\" (a folder or a tar file)");
    return 2;
  }
  if (!checkDocuments(archive, report)) {
    archiveDestroy(archive);
    return 2;
  }
  DocumentSink variablesSink{report, "ta/Variables.xml"};
  DiagnosticSink variables{receiveDocumentFinding, &variablesSink};
  ScriptContext* context = prepareScript(archive, &variables);
  if (!context) {
    addFinding(report, DiagNoScenario, "ta", 0, 0, "memory ran short while reading the game");
    return 2;
  }
  MediaSession media = openMedia();
  TTF_Font* font = openTextFace();
  ScenarioCheck scenario{report, context, font, {}, {}};
  bool started = checkScenarios(&scenario);
  if (started) checkResources(scenario, report);
  if (font) TTF_CloseFont(font);
  closeMedia(media);
  destroyScript(context);
  return started ? 0 : 2;
}

}  // namespace

int checkGame(const char* gameDir, CheckReport* report) {
  int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || chdir(gameDir) != 0) {
    addFinding(report, DiagNoScenario, gameDir, 0, 0,
               std::string("cannot open the game folder: ") + std::strerror(errno));
    if (home >= 0) close(home);
    return 2;
  }
  checkInside(report);
  if (fchdir(home) != 0) {
    // The report is complete; only the caller's working directory could not be restored.
  }
  close(home);
  sortFindings(report);
  return checkExitStatus(report);
}
