// Carries out one command block. The script engine leaves an ordered list of (name, argument)
// pairs; each is acted on by its command code in order, and "mix" and "*ss" end the block at
// once, since what follows them belongs to the next stop. The result tells the scenario task
// which state comes next.
//
// A picture, a piece of music or a sound that cannot be loaded is skipped, as always; with
// TIRNEL_LOG set it is also told, at the line of the statement that asked for it (the script
// notes where each entry came from), and as missing or as not decoding, which the archive's
// index tells apart. An empty name clears the layer or stops the sound and is no fault.
//
// A block that an advance's bound cut short is the work of a circle of jumps: thousands of
// entries, most of them for the same few layers or the same music, and carrying each out
// (decoding a picture, opening a piece of music) would keep the program from responding for
// seconds. Each entry of such a block sets one thing for good: a layer's picture, the music,
// the sound, the caption, the mask, the message box's translucency, rectangle or text. So
// only the last entry for each is carried out, in the block's order, and the picture and the
// sound that result are the ones the whole block would have left. (A clearing layer empties
// the layers above it each time, and its last entry does that after every entry of theirs
// that came before it.) A block an advance ended at a stop is carried out entry by entry.
//
// The caption goes to the window manager as valid UTF-8, as it must: a byte of the title that
// starts no UTF-8 character shows as U+FFFD.
#include "player/command_block.h"

#include <SDL/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/engine_context.h"
#include "player/audio.h"
#include "player/reader_comforts.h"
#include "player/scenario_task.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "resources/archive.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/script_context.h"

namespace {

constexpr int kCaptionSize = 256;  // the caption holds at most 255 bytes

// Cuts the caption at a UTF-8 character boundary, so a long title never ends in half a
// character that the window system would show as garbage.
void cutAtCharacterBoundary(char* text, int length) {
  int end = length;
  if (end >= kCaptionSize) end = kCaptionSize - 1;
  if (length > end) {
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character; a
    // character has at most three of them, so bytes that are not UTF-8 cost at most three.
    for (int back = 0; back < 3 && end > 0; ++back) {
      if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) break;
      --end;
    }
  }
  text[end] = '\0';
}

// The length of the UTF-8 character that starts at text, or 0 when its first byte starts
// none: a continuation byte, a byte never used, an overlong form, a surrogate, a value beyond
// U+10FFFF, or a character the end of the text cuts short.
int characterLength(const unsigned char* text, int left) {
  unsigned char lead = text[0];
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length || text[1] < low || text[1] > high) return 0;
  for (int i = 2; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Copies text into out (room for three bytes per byte of text and the NUL), each byte that
// starts no character replaced by U+FFFD.
void replaceInvalidBytes(const char* text, char* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int left = static_cast<int>(std::strlen(text));
  while (left > 0) {
    int length = characterLength(bytes, left);
    if (length == 0) {
      std::memcpy(out, "\xEF\xBF\xBD", 3);
      out += 3;
      length = 1;
    } else {
      std::memcpy(out, bytes, static_cast<size_t>(length));
      out += length;
    }
    bytes += length;
    left -= length;
  }
  *out = '\0';
}

void setCaption(const char* argument) {
  char caption[kCaptionSize * 2];
  int length = std::snprintf(caption, sizeof caption, "%s - Tirnel", argument);
  if (length < 0) return;
  if (length >= static_cast<int>(sizeof caption)) length = sizeof caption - 1;
  cutAtCharacterBoundary(caption, length);
  char valid[kCaptionSize * 3];
  replaceInvalidBytes(caption, valid);
  SDL_WM_SetCaption(valid, nullptr);
}

// What a resource is called in a finding, and the archive it comes from.
struct ResourceKind {
  const char* word;
  const char* archiveName;
};

const ResourceKind kImage = {"image", "ga"};
const ResourceKind kMusic = {"music", "ma"};
const ResourceKind kSound = {"sound", "sa"};

// Tells the log that block entry i named a resource that is missing or does not decode.
void reportResource(const ScriptContext* script, int i, const ResourceKind& kind, bool missing,
                    const char* name) {
  char message[300];
  if (missing) {
    std::snprintf(message, sizeof message, "%s \"%.200s\" is missing from %s", kind.word, name,
                  kind.archiveName);
  } else {
    std::snprintf(message, sizeof message, "%s \"%.200s\" in %s does not decode", kind.word, name,
                  kind.archiveName);
  }
  const char* file = nullptr;
  int line = 0;
  int column = 0;
  (void)blockLocation(script, i, &file, &line, &column);
  logDiagnostic(missing ? DiagMissingResource : DiagUndecodable, file, line, column, message);
}

void reportAudio(const ScriptContext* script, int i, const ResourceKind& kind, int result,
                 const char* name) {
  if (result == AudioMissing || result == AudioUndecodable) {
    reportResource(script, i, kind, result == AudioMissing, name);
  }
}

void setLayerCommand(ScenarioTask* data, LayerManager* manager, int i, const char* name,
                     const char* argument) {
  DictionaryEntry* entry = dictionaryFind(data->layers, name, true);
  if (!entry || !manager) return;
  Layer* layer = static_cast<Layer*>(entryPointer(entry));
  if (!layer || setLayerImage(manager, layer, argument) != 0 || !argument[0]) return;
  auto* archive = static_cast<Archive*>(engineGet(EngineSlotImageArchive));
  reportResource(data->script, i, kImage, archiveFindEntry(archive, argument) < 0, argument);
}

void showChoices(ScenarioTask* data, LayerManager* manager) {
  if (!manager) return;
  clearTextBox(manager, data->messageBox);
  int count = choiceCount(data->script);
  for (int j = 0; j < count; ++j) addLine(manager, data->messageBox, choiceText(data->script, j));
}

void setMessageBoxRect(ScenarioTask* data, LayerManager* manager) {
  if (!manager) return;
  TextBoxRect rect = copyTextBoxRect(data->script);
  setTextBoxRect(manager, data->messageBox, static_cast<int16_t>(rect.x),
                 static_cast<int16_t>(rect.y), static_cast<uint16_t>(rect.width),
                 static_cast<uint16_t>(rect.height));
}

// Result of an entry that lets the block go on.
constexpr int kGoOn = -1;

int runEntry(ScenarioTask* data, LayerManager* manager, int i) {
  ScriptContext* script = data->script;
  const char* name = blockCommandName(script, i);
  const char* argument = blockArgument(script, i);
  switch (blockCommandCode(script, i)) {
    case CommandLayer:
      setLayerCommand(data, manager, i, name, argument);
      return kGoOn;
    case CommandMusic:
      reportAudio(script, i, kMusic, playMusic(argument), argument);
      return kGoOn;
    case CommandSound:
      reportAudio(script, i, kSound, playSound(argument), argument);
      return kGoOn;
    case CommandText:
      if (!manager) return kGoOn;
      setText(manager, data->messageBox, messageText(script));
      if (data->comforts) comfortsMessageShown(data, i);
      return kGoOn;
    case CommandMix:
      if (manager) startTransition(manager, 0);
      return BlockCrossfade;
    case CommandMask:
      if (manager) setMask(manager, isOn(argument) == 0 ? 1 : 0);
      return kGoOn;
    case CommandTextbox:
      setMessageBoxRect(data, manager);
      return kGoOn;
    case CommandTitle:
      setCaption(argument);
      return kGoOn;
    case CommandTrans:
      if (manager) setTranslucent(manager, data->messageBox, isOn(argument) == 0 ? 1 : 0);
      return kGoOn;
    case CommandSelectStart:
      showChoices(data, manager);
      if (data->comforts && manager) comfortsChoicesShown(data);
      return BlockChoices;
    default:
      return BlockNotDisplay;
  }
}

// The commands whose entries each set one thing for good, whatever came before.
bool setsOneThing(int code) {
  switch (code) {
    case CommandLayer:
    case CommandMusic:
    case CommandSound:
    case CommandText:
    case CommandMask:
    case CommandTextbox:
    case CommandTitle:
    case CommandTrans:
      return true;
    default:
      return false;
  }
}

// The layer an entry names, or null when it names none the task made.
const void* layerOf(ScenarioTask* data, int i) {
  DictionaryEntry* entry = dictionaryFind(data->layers, blockCommandName(data->script, i), true);
  return entry ? entryPointer(entry) : nullptr;
}

// Marks the entries of a cut block that a later entry replaces (up to the first entry that
// ends the block, after which nothing runs); null, and so every entry carried out, when
// memory is short.
unsigned char* replacedEntries(ScenarioTask* data, int count) {
  int layers = layerCount(scriptLayerDefinitions(data->script));
  auto* replaced = static_cast<unsigned char*>(engineCalloc(count > 0 ? count : 1, 1));
  auto* seenLayers =
      static_cast<const void**>(engineCalloc(layers > 0 ? layers : 1, sizeof(const void*)));
  if (!replaced || !seenLayers) {
    engineFree(replaced);
    engineFree(seenLayers);
    return nullptr;
  }
  int end = 0;
  while (end < count && setsOneThing(blockCommandCode(data->script, end))) ++end;
  bool seenCodes[CommandSelectEnd + 1] = {};
  int seenLayerCount = 0;
  for (int i = end - 1; i >= 0; --i) {
    int code = blockCommandCode(data->script, i);
    if (code != CommandLayer) {
      replaced[i] = seenCodes[code];
      seenCodes[code] = true;
      continue;
    }
    const void* layer = layerOf(data, i);
    bool seen = !layer;  // a name without layer does nothing anyway
    for (int j = 0; j < seenLayerCount && !seen; ++j) seen = seenLayers[j] == layer;
    replaced[i] = seen;
    if (!seen && seenLayerCount < layers) seenLayers[seenLayerCount++] = layer;
  }
  engineFree(seenLayers);
  return replaced;
}

}  // namespace

int runCommandBlock(ScenarioTask* data) {
  LayerManager* manager = static_cast<LayerManager*>(engineGet(EngineSlotLayerManager));
  int count = blockCount(data->script);
  unsigned char* replaced = blockCutShort(data->script) ? replacedEntries(data, count) : nullptr;
  int result = BlockDone;
  for (int i = 0; i < count && result == BlockDone; ++i) {
    if (replaced && replaced[i]) continue;
    int entry = runEntry(data, manager, i);
    if (entry != kGoOn) result = entry;
  }
  engineFree(replaced);
  return result;
}
