// Background music and sound effects. The music object lives in engine slot 6 and the sound
// effect started last in slot 5; both are replaced and freed here, on the main thread only.
//
// The music decoder reads its stream for as long as the music is loaded, and freeing the music
// with this mixer neither closes nor frees that stream (nor does a load that fails). The
// stream holds the one open entry of archive "ma", so it is kept beside the music and closed
// and freed right after the music is freed: the next "music" command then always finds the
// archive free. A sound effect is decoded whole at load time; the loader closes its stream,
// and the stream object is freed here.
//
// A sound effect is held decoded in the mixer's output format, so its length is bounded: its
// header tells how much the mixer would hold (sound_header.h), and one beyond kSoundBytes, or
// beyond what the budget of decoded pictures and sounds has left, is refused unloaded and told
// to the log of findings. A sound of a format whose header is not read is measured once
// loaded and let go of when it is beyond the same bounds. A loaded sound is charged to the
// budget until it is freed.
//
// The mixer calls musicFinished and soundFinished from its audio thread, or from inside a halt
// call on the main thread. They only store a flag and wake the main loop, which may be asleep.
#include "player/audio.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <atomic>
#include <cstdio>

#include "core/diagnostics.h"
#include "core/engine_context.h"
#include "core/media_budget.h"
#include "core/wake_signal.h"
#include "player/sound_header.h"
#include "resources/archive.h"
#include "resources/media_stream.h"

namespace {

// Sound effects always play on this mixer channel.
constexpr int kSoundChannel = 1;

// The stream the loaded music reads from; null exactly when no music holds a stream.
SDL_RWops* musicStream = nullptr;

std::atomic<bool> musicStopped{false};
std::atomic<bool> soundStopped{false};

// Closes a stream handed to the mixer and frees the stream object, which closing never does.
void closeStream(SDL_RWops* stream) {
  SDL_RWclose(stream);
  SDL_FreeRW(stream);
}

void releaseMusicStream() {
  if (!musicStream) return;
  closeStream(musicStream);
  musicStream = nullptr;
}

// Why an entry could not be opened: absent, or there but unreadable (a damaged gzip entry). An
// empty name asks for silence.
int unopenedResult(Archive* archive, const char* name) {
  if (!name || !*name) return AudioStopped;
  return archiveFindEntry(archive, name) < 0 ? AudioMissing : AudioUndecodable;
}

// Why an opened entry did not load: without an open mixer nothing loads, whatever the entry.
int unloadedResult() {
  return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0 ? AudioUndecodable : AudioStopped;
}

long long mebibytes(long long bytes) { return (bytes + (1LL << 20) - 1) >> 20; }

// Whether a sound the mixer holds as that many bytes may be loaded; logs one that may not.
bool soundAllowed(const char* name, long long bytes) {
  char message[400];
  if (bytes > kSoundBytes) {
    if (bytes >= kSoundBeyondScan) {
      std::snprintf(message, sizeof message,
                    "sound \"%.200s\" in sa is too large: its samples run on past %lld MiB of "
                    "the file, more than the %lld MiB a sound effect may take decoded",
                    name, mebibytes(kSoundBytes), mebibytes(kSoundBytes));
    } else {
      std::snprintf(message, sizeof message,
                    "sound \"%.200s\" in sa is too large: %lld MiB decoded, more than the %lld "
                    "MiB a sound effect may take",
                    name, mebibytes(bytes), mebibytes(kSoundBytes));
    }
    logDiagnostic(DiagSoundTooLarge, nullptr, 0, 0, message);
    return false;
  }
  if (mediaWouldFit(bytes)) return true;
  std::snprintf(message, sizeof message,
                "sound \"%.200s\" in sa is not loaded: its %lld MiB would pass the %lld MiB "
                "budget of decoded pictures and sounds (%lld MiB left)",
                name, mebibytes(bytes), mebibytes(mediaBudget()), mediaBytesLeft() >> 20);
  logDiagnostic(DiagMediaBudget, nullptr, 0, 0, message);
  return false;
}

// What the stream's sound would take in the mixer's format when its header tells it; a sound
// whose header is not read counts as allowed here and is measured once loaded.
bool headerAllows(SDL_RWops* stream, const char* name) {
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&frequency, &format, &channels) == 0) return true;
  SoundOutput output = {frequency, channels, (format & 0xff) / 8};
  long long bytes = 0;
  if (readSoundSize(stream, output, kSoundBytes, &bytes) != SoundHeaderRead) return true;
  return soundAllowed(name, bytes);
}

// The diagnostic pair: the message with the entry name, then the mixer's error text.
void reportMusicError(const char* message, const char* name) {
  std::printf(message, name);
  std::printf("%s\n", SDL_GetError());
  std::fflush(stdout);
}

}  // namespace

void stopMusic() {
  auto* music = static_cast<Mix_Music*>(engineGet(EngineSlotMusic));
  if (music) {
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    engineSet(nullptr, EngineSlotMusic);
  }
  // Only after the music is freed: until then the audio thread may still read the stream.
  releaseMusicStream();
}

int playMusic(const char* name) {
  stopMusic();
  auto* archive = static_cast<Archive*>(engineGet(EngineSlotMusicArchive));
  if (!archive) return unopenedResult(archive, name);
  SDL_RWops* stream = openArchiveStream(archive, name);
  if (!stream) return unopenedResult(archive, name);

  int result = AudioPlayed;
  Mix_Music* music = Mix_LoadMUS_RW(stream);
  if (!music) {
    result = unloadedResult();
    reportMusicError("Music is NULL : %s\n", name);
    // A failed load leaves the stream open; release the entry for the next command.
    closeStream(stream);
    stream = nullptr;
  }
  musicStopped.store(false);
  if (Mix_PlayMusic(music, -1) == -1) reportMusicError("PlayMusic error : %s\n", name);
  Mix_HookMusicFinished(musicFinished);
  musicStream = stream;
  engineSet(music, EngineSlotMusic);
  return result;
}

void stopSound() {
  // The mixer's channels exist only while the audio device is open; asking a closed mixer
  // about a channel reads freed memory.
  bool deviceOpen = Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
  if (deviceOpen && Mix_Playing(kSoundChannel) == 1) Mix_HaltChannel(kSoundChannel);
  auto* chunk = static_cast<Mix_Chunk*>(engineGet(EngineSlotSoundChunk));
  if (chunk) {
    (void)refundMedia(chunk);
    Mix_FreeChunk(chunk);
    engineSet(nullptr, EngineSlotSoundChunk);
  }
}

int playSound(const char* name) {
  stopSound();
  auto* archive = static_cast<Archive*>(engineGet(EngineSlotSoundArchive));
  if (!archive) return unopenedResult(archive, name);
  SDL_RWops* stream = openArchiveStream(archive, name);
  if (!stream) return unopenedResult(archive, name);

  if (!headerAllows(stream, name)) {
    closeStream(stream);
    return AudioUndecodable;
  }
  // The loader closes the stream whether or not it decodes it (free-source argument 1).
  Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
  SDL_FreeRW(stream);
  if (!chunk) return unloadedResult();
  if (!soundAllowed(name, chunk->alen) || !chargeMedia(chunk, chunk->alen)) {
    Mix_FreeChunk(chunk);
    return AudioUndecodable;
  }
  // The callback is in place before the channel starts, so even a sound shorter than one
  // mixing buffer is seen to end.
  Mix_ChannelFinished(soundFinished);
  soundStopped.store(false);
  Mix_PlayChannelTimed(kSoundChannel, chunk, 0, -1);
  engineSet(chunk, EngineSlotSoundChunk);
  return AudioPlayed;
}

void musicFinished() {
  musicStopped.store(true);
  wakeMainLoop();
}

void soundFinished(int channel) {
  if (channel == kSoundChannel) soundStopped.store(true);
  wakeMainLoop();
}

bool musicHasFinished() { return musicStopped.load(); }

bool soundHasFinished() { return soundStopped.load(); }

void setMusicVolume(int volume) {
  if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) Mix_VolumeMusic(volume);
}

// Every channel, so that a sound on any channel the mixer may use later sounds alike.
void setSoundVolume(int volume) {
  if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) Mix_Volume(-1, volume);
}
