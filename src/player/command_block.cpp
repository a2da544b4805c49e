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
// Nothing draws while a block runs: the frame is composed after it, or by the crossfade that
// "mix" starts at its end. So a picture entry whose picture is gone again by then is never
// seen, and a block may hold thousands of them (a circle of jumps that sets a layer on each
// pass): decoding each would keep the program from responding for seconds. An entry for a
// layer is hidden when a later entry of the block, before the one that ends it, sets the same
// layer again or sets a clearing layer that lies below it in the manager's list (which empties
// every layer above it, even when its own picture fails). A hidden entry is passed over: its
// picture is never decoded, yet it leaves what carrying it out would have left. What a layer
// shows at the end is the work of the last entry that sets it or clears it, and that entry is
// never hidden; what else a hidden entry does, the entry that hides it does as well (emptying
// the layers above a clearing layer, asking for the whole picture for a clearing or updating
// layer), but for two things it must still do itself: a picture that fails to load asks for
// the whole picture to be drawn again, and an animation draws its first waiting time from the
// random generator. Both are foreseen, once for each name in the block, from the picture's
// header or the animation's document (foreseeImageSource), and a missing picture is still
// logged at its line.
//
// A block that an advance's bound cut short is the work of such a circle too, and each of its
// other entries sets one thing for good: the music, the sound, the caption, the mask, the
// message box's translucency, rectangle or text. Of those only the last entry for each is
// carried out, in the block's order, which leaves the music and the sound the whole block
// would have left.
//
// The caption goes to the window manager as valid UTF-8, as it must: a byte of the title that
// starts no UTF-8 character shows as U+FFFD.
#include "player/command_block.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/diagnostics.h"
#include "core/engine_alloc.h"
#include "core/engine_context.h"
#include "core/startup_log.h"
#include "core/utf8_text.h"
#include "player/audio.h"
#include "player/scenario_task.h"
#include "presentation/image_source.h"
#include "presentation/layer_manager.h"
#include "presentation/text_box.h"
#include "resources/archive.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/script_context.h"

namespace {

constexpr int kCaptionSize = 256;  // the caption holds at most 255 bytes

// Cuts the caption at a UTF-8 character boundary, so a long title never ends in half a
// character that the window system would show as garbage.
void cutAtCharacterBoundary(char* text, int length) {
  int end = length;
  if (end >= kCaptionSize) end = kCaptionSize - 1;
  if (length > end) end = static_cast<int>(utf8WholeLength(text, static_cast<size_t>(end)));
  text[end] = '\0';
}

// Copies text into out (room for three bytes per byte of text and the NUL), each byte that
// starts no character replaced by U+FFFD.
void replaceInvalidBytes(const char* text, char* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t left = std::strlen(text);
  while (left > 0) {
    Utf8Character character = decodeUtf8Character(bytes, left);
    auto length = static_cast<size_t>(character.length);
    if (character.valid) {
      std::memcpy(out, bytes, length);
      out += length;
    } else {
      std::memcpy(out, kReplacementCharacter, kReplacementLength);
      out += kReplacementLength;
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
      noteMessageShown(data, i);
      return kGoOn;
    case CommandMix:
      if (manager) startTransition(manager, 0);
      return BlockCrossfade;
    case CommandMask:
      if (manager) setMask(manager, switchedOn(argument) ? 1 : 0);
      return kGoOn;
    case CommandTextbox:
      setMessageBoxRect(data, manager);
      return kGoOn;
    case CommandTitle:
      setCaption(argument);
      return kGoOn;
    case CommandTrans:
      if (manager) setTranslucent(manager, data->messageBox, switchedOn(argument) ? 1 : 0);
      return kGoOn;
    case CommandSelectStart:
      showChoices(data, manager);
      if (manager) noteChoicesShown(data);
      return BlockChoices;
    default:
      return BlockNotDisplay;
  }
}

// The index of the entry that ends the block (count when none does): nothing after it runs; an
// entry that does not simply set one thing ends it.
int blockEnd(ScenarioTask* data, int count) {
  int end = 0;
  while (end < count && entrySetsOneThing(blockCommandCode(data->script, end))) ++end;
  return end;
}

// The layer an entry names, or null when it names none the task made.
const Layer* layerOf(ScenarioTask* data, int i) {
  DictionaryEntry* entry = dictionaryFind(data->layers, blockCommandName(data->script, i), true);
  return entry ? static_cast<const Layer*>(entryPointer(entry)) : nullptr;
}

// Marks the entries of a cut block, other than pictures, that a later entry replaces (up to
// the entry that ends the block); null, and so every entry carried out, when memory is short.
unsigned char* replacedEntries(ScenarioTask* data, int end) {
  auto* replaced = static_cast<unsigned char*>(engineCalloc(end > 0 ? end : 1, 1));
  if (!replaced) return nullptr;
  bool seenCodes[CommandSelectEnd + 1] = {};
  for (int i = end - 1; i >= 0; --i) {
    int code = blockCommandCode(data->script, i);
    if (code == CommandLayer) continue;
    replaced[i] = seenCodes[code];
    seenCodes[code] = true;
  }
  return replaced;
}

// A layer of the manager with its place in the manager's list, and whether a later entry of
// the block sets it.
struct LayerPlace {
  const Layer* layer;
  int position;
  bool setLater;
};

bool byAddress(const LayerPlace& a, const LayerPlace& b) {
  return std::less<const Layer*>()(a.layer, b.layer);
}

// The manager's layers sorted by address, for finding an entry's layer; null when memory is
// short.
LayerPlace* placesOf(LayerManager* manager, int* count) {
  int n = 0;
  for (const Layer* layer = manager->layerList; layer; layer = layer->next) ++n;
  auto* places = static_cast<LayerPlace*>(engineCalloc(static_cast<size_t>(n), sizeof(LayerPlace)));
  if (!places) return nullptr;
  int position = 0;
  for (const Layer* layer = manager->layerList; layer; layer = layer->next, ++position) {
    places[position] = LayerPlace{layer, position, false};
  }
  std::sort(places, places + n, byAddress);
  *count = n;
  return places;
}

LayerPlace* placeOf(LayerPlace* places, int count, const Layer* layer) {
  LayerPlace key = {layer, 0, false};
  LayerPlace* found = std::lower_bound(places, places + count, key, byAddress);
  return found != places + count && found->layer == layer ? found : nullptr;
}

// Marks the picture entries before end that no one can see once the block has run: a later
// entry sets the same layer, or a clearing layer below it. Null when no entry is hidden, or
// when memory is short (every entry is then carried out).
unsigned char* hiddenPictures(ScenarioTask* data, LayerManager* manager, int end) {
  int pictures = 0;
  for (int i = 0; i < end && pictures < 2; ++i) {
    if (blockCommandCode(data->script, i) == CommandLayer && layerOf(data, i)) ++pictures;
  }
  if (pictures < 2 || !manager) return nullptr;  // a single picture entry is always seen
  int placeCount = 0;
  LayerPlace* places = placesOf(manager, &placeCount);
  auto* hidden = static_cast<unsigned char*>(engineCalloc(static_cast<size_t>(end), 1));
  if (!places || !hidden) {
    engineFree(places);
    engineFree(hidden);
    return nullptr;
  }
  int lowestClearing = INT_MAX;  // the lowest place of a clearing layer set later
  for (int i = end - 1; i >= 0; --i) {
    if (blockCommandCode(data->script, i) != CommandLayer) continue;
    const Layer* layer = layerOf(data, i);
    LayerPlace* place = layer ? placeOf(places, placeCount, layer) : nullptr;
    if (!place) continue;  // a name without layer does nothing anyway
    hidden[i] = place->setLater || lowestClearing < place->position;
    place->setLater = true;
    if (layer->isClearUpperLayer) lowestClearing = std::min(lowestClearing, place->position);
  }
  engineFree(places);
  return hidden;
}

// What loading each picture name of the block would come to, foreseen once for each name.
struct Outlooks {
  Dictionary* names;  // null until the first hidden entry, and when memory is short
};

ImageSourceOutlook outlookOf(Outlooks& outlooks, LayerManager* manager, const char* name) {
  if (!outlooks.names) outlooks.names = createDictionary(64, 4);
  DictionaryEntry* entry = outlooks.names ? dictionaryFind(outlooks.names, name, false) : nullptr;
  // An entry's number is 0 until it is known, then 1 + loads + 2 * randomDraws.
  if (entry && entryNumber(entry) > 0) {
    int known = entryNumber(entry) - 1;
    return ImageSourceOutlook{known & 1, known >> 1};
  }
  ImageSourceOutlook outlook = foreseeImageSource(manager->pictureCache, name);
  if (entry) setEntryNumber(entry, 1 + outlook.loads + 2 * outlook.randomDraws);
  return outlook;
}

// Leaves what carrying a hidden picture entry out would have left beyond the picture itself:
// the log's note of a missing picture, the random numbers an animation draws, and the whole
// picture redrawn after a picture that fails to load.
void passOverPicture(ScenarioTask* data, LayerManager* manager, Outlooks& outlooks, int i) {
  const char* argument = blockArgument(data->script, i);
  if (argument[0] && startupLogOn()) {
    auto* archive = static_cast<Archive*>(engineGet(EngineSlotImageArchive));
    if (archiveFindEntry(archive, argument) < 0) {
      reportResource(data->script, i, kImage, true, argument);
    }
  }
  ImageSourceOutlook outlook = outlookOf(outlooks, manager, argument);
  passOverImageSource(outlook);
  if (!outlook.loads) markWholePicture(manager);
}

}  // namespace

int runCommandBlock(ScenarioTask* data) {
  LayerManager* manager = scenarioLayers();
  int count = blockCount(data->script);
  int end = blockEnd(data, count);
  unsigned char* replaced = blockCutShort(data->script) ? replacedEntries(data, end) : nullptr;
  unsigned char* hidden = hiddenPictures(data, manager, end);
  Outlooks outlooks = {nullptr};
  int result = BlockDone;
  for (int i = 0; i < count && result == BlockDone; ++i) {
    if (i < end && replaced && replaced[i]) continue;
    if (i < end && hidden && hidden[i]) {
      passOverPicture(data, manager, outlooks, i);
      continue;
    }
    int entry = runEntry(data, manager, i);
    if (entry != kGoOn) result = entry;
  }
  destroyDictionary(outlooks.names);
  engineFree(hidden);
  engineFree(replaced);
  return result;
}
