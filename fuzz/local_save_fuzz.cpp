// Feeds arbitrary bytes to the local save loader as "LocalSave00.xml" of the working folder (a
// private folder, entered at the first input and removed at exit), over a new script context of a
// small game. Whatever state a file loads must survive a save: the state is saved to the
// slot, the file is loaded into a second new context, and every field the save holds must be
// the same in both. The slot list streams the file for its name, which must be the name the
// whole document gives, and a file above the game's cap for a save must never load.
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/local_time.h"
#include "memory_archive.h"
#include "persistence/local_save.h"
#include "persistence/save_caps.h"
#include "private_folder.h"
#include "resources/xml_query.h"
#include "script/containers.h"
#include "script/execution.h"
#include "script/layer_definitions.h"
#include "script/script_context.h"
#include "script/settings.h"
#include "script/text_buffer.h"

namespace {

constexpr int kSlot = 0;
constexpr char kSavePath[] = "LocalSave00.xml";

std::vector<memory_archive::Document> documents;

void ignoreXmlError(void*, const char*, ...) {}

LocalTime fixedTime() { return LocalTime{2004, 3, 5, 7, 8, 9}; }

void check(bool condition) {
  if (!condition) std::abort();
}

struct ScriptDeleter {
  void operator()(ScriptContext* context) const { destroyScript(context); }
};
using ScriptPtr = std::unique_ptr<ScriptContext, ScriptDeleter>;

ScriptPtr newGame() {
  return ScriptPtr(prepareScript(memory_archive::open(documents, "start", nullptr, 0), nullptr));
}

bool sameText(const TextBuffer* a, const TextBuffer* b) {
  return std::strcmp(textBufferData(a), textBufferData(b)) == 0;
}

bool sameList(const StringList* a, const StringList* b) {
  if (stringListCount(a) != stringListCount(b)) return false;
  for (int i = 0; i < stringListCount(a); ++i) {
    if (std::strcmp(stringListGet(a, i), stringListGet(b, i)) != 0) return false;
  }
  return true;
}

// Every field a local save holds: the local variables, the layers' images, the file and
// position, the status texts, the chapter name, the text box and what the window shows.
void checkSame(const ScriptContext* a, const ScriptContext* b) {
  for (int i = 0; i < stringListCount(a->localVariableNames); ++i) {
    const char* name = stringListGet(a->localVariableNames, i);
    check(entryNumber(dictionaryFind(a->variables, name, true)) ==
          entryNumber(dictionaryFind(b->variables, name, true)));
  }
  for (int i = 0; i < layerCount(a->layerDefinitions); ++i) {
    check(sameText(layerValue(a->layerDefinitions, i), layerValue(b->layerDefinitions, i)));
  }
  check(std::strcmp(a->fileName, b->fileName) == 0);
  check(a->position == b->position);
  for (int i = 0; i < 4; ++i) check(sameText(a->statusTexts[i], b->statusTexts[i]));
  check(sameText(a->chapterName, b->chapterName));
  check(a->textBoxRect.x == b->textBoxRect.x && a->textBoxRect.y == b->textBoxRect.y);
  check(a->textBoxRect.width == b->textBoxRect.width);
  check(a->textBoxRect.height == b->textBoxRect.height);
  // A choice list whose every message lacks its label or text loads as a list of no choices,
  // which is saved as a list without messages, and such a list loads as the error sentence
  // (LocalSaveRegression.EmptyChoiceListComesBackAsTheErrorSentence). The rest must still
  // hold.
  if (a->messageKind == MessageSelect && choiceCount(a) == 0) return;
  check(a->messageKind == b->messageKind);
  if (a->messageKind == MessageSentence) check(sameText(a->message, b->message));
  if (a->messageKind == MessageSelect) {
    check(sameList(a->choiceLabels, b->choiceLabels));
    check(sameList(a->choiceTexts, b->choiceTexts));
  }
}

// The slot's name as the slot list shows it must be the one the whole document gives.
void checkStreamedName(ScriptContext* context) {
  TextBuffer* shown = createTextBuffer();
  if (!shown) std::abort();
  (void)readSaveName(context, shown, kSlot);
  const char* whole = nullptr;
  XmlQuery* query = xmlQueryOpenFileWithin(kSavePath, localSaveCap(context));
  if (query && xmlQuerySelect(query, "/LocalSave/saveName") == 0 && xmlQueryCount(query) > 0) {
    whole = nodeText(xmlQueryItem(query, 0));
  }
  check(std::strcmp(textBufferData(shown), whole ? whole : emptySlotName(context->settings)) == 0);
  xmlQueryClose(query);
  destroyTextBuffer(shown);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
  setLocalTimeSource(fixedTime);
  documents = {
      {"Layers.xml", memory_archive::layersXml({"bg", "mio", "ren", "effect", "card"})},
      {"Variables.xml",
       "<VariableList><variable type=\"global\">counter</variable><variable type=\"local\">"
       "lang</variable><variable type=\"local\">tea</variable><variable type=\"local\">trust"
       "</variable></VariableList>"},
      {"Settings.xml",
       "<Settings><SaveInfomation><seveName>%year%/%month%/%day% %hour%:%minute% %chapter%"
       " $tea$</seveName></SaveInfomation></Settings>"},
      {"start",
       "#label top\n@One.\n#variable tea=tea+1\n!\nStay,top\nGo,away\n!\n"
       "#label away\n#load scene2\n"},
      {"scene2", "#chapter Two\n@Two $trust$.\n#jamp end\n#label end\n"},
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  private_folder::enter("local-save-fuzz");
  if (!private_folder::writeFile(kSavePath, data, size)) std::abort();
  ScriptPtr first = newGame();
  if (!first) return 0;
  checkStreamedName(first.get());
  if (static_cast<long>(size) > localSaveCap(first.get())) {
    check(loadLocalSave(first.get(), kSlot) != 0);
    return 0;
  }
  if (loadLocalSave(first.get(), kSlot) != 0) return 0;
  // The block a load builds stays within an advance's bound, however many entries the save
  // holds: the game's few layers leave nothing for the net effect to keep beyond it.
  check(blockCount(first.get()) <= kAdvanceBlockLimit);
  // The loaded file goes, so that the file read next is the one this save writes.
  unlink(kSavePath);
  // Escaping may make a save that loaded within the cap too large to write again; the write
  // then says so and keeps nothing, and there is no second file to compare.
  if (saveLocalSave(first.get(), kSlot) != 0) {
    check(access(kSavePath, F_OK) != 0);
    return 0;
  }
  ScriptPtr second = newGame();
  if (!second) return 0;
  check(loadLocalSave(second.get(), kSlot) == 0);
  checkSame(first.get(), second.get());
  return 0;
}
